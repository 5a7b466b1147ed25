// The OPC UA server of the link tests: writable and changing variables of several types below the
// object "Plant", one read-only variable, on 127.0.0.1 at the port given first. The second argument
// is a folder for the server's certificate store. Prints "ready" once it listens.
"use strict";
const path = require("path");
const {
    OPCUAServer, OPCUACertificateManager, Variant, DataType, StatusCodes, SecurityPolicy, MessageSecurityMode,
} = require("node-opcua");

const port = Number(process.argv[2]);
const stateFolder = process.argv[3];

async function main() {
    const certificates = new OPCUACertificateManager({
        rootFolder: path.join(stateFolder, "pki"), automaticallyAcceptUnknownCertificate: true,
    });
    const server = new OPCUAServer({
        port, hostname: "127.0.0.1", resourcePath: "", allowAnonymous: true,
        securityPolicies: [SecurityPolicy.None], securityModes: [MessageSecurityMode.None],
        serverCertificateManager: certificates,
        buildInfo: { productName: "KQ test server", softwareVersion: "1.0" },
        userManager: { isValidUser: (user, password) => user === "operator" && password === "plant-secret" },
    });
    await server.initialize();
    const addressSpace = server.engine.addressSpace;
    const ns = addressSpace.getOwnNamespace();
    const plant = ns.addObject({ organizedBy: addressSpace.rootFolder.objects, browseName: "Plant", nodeId: "s=Plant" });
    const area = ns.addObject({ componentOf: plant, browseName: "Area1", nodeId: "s=Plant.Area1" });

    const values = {
        Level: { type: DataType.Double, value: 0 },
        Counter: { type: DataType.Int32, value: 0 },
        Running: { type: DataType.Boolean, value: false },
        Enabled: { type: DataType.Boolean, value: false },
        Setpoint: { type: DataType.Double, value: 12.5 },
        Count: { type: DataType.UInt32, value: 7 },
        Small: { type: DataType.Int16, value: -3 },
        Ratio: { type: DataType.Float, value: 0.5 },
        Name: { type: DataType.String, value: "Tank 1" },
        Stamp: { type: DataType.DateTime, value: new Date(Date.UTC(2020, 0, 2, 3, 4, 5)) },
        Limits: { type: DataType.Double, value: [1, 2, 3], array: true },
        Fixed: { type: DataType.Double, value: 42, readOnly: true },
    };
    const addVariable = (parent, prefix, name, entry) => {
        ns.addVariable({
            componentOf: parent, browseName: name, nodeId: `s=${prefix}.${name}`,
            dataType: entry.type, valueRank: entry.array ? 1 : -1,
            accessLevel: entry.readOnly ? "CurrentRead" : "CurrentRead | CurrentWrite",
            userAccessLevel: entry.readOnly ? "CurrentRead" : "CurrentRead | CurrentWrite",
            minimumSamplingInterval: 50,
            value: {
                get: () => new Variant({
                    dataType: entry.type, value: entry.value, arrayType: entry.array ? 1 : undefined,
                }),
                set: (variant) => {
                    entry.value = variant.value;
                    return StatusCodes.Good;
                },
            },
        });
    };
    for (const [name, entry] of Object.entries(values)) addVariable(plant, "Plant", name, entry);
    addVariable(area, "Plant.Area1", "Temperature", { type: DataType.Double, value: 20.5 });

    setInterval(() => {
        values.Level.value = (values.Level.value + 1) % 100;
        values.Counter.value += 1;
        values.Running.value = !values.Running.value;
    }, 100);
    await server.start();
    console.log("ready");
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});

// The OPC UA server of the link tests: writable and changing variables of several types below the
// object "Plant", one read-only variable and one array too big for a single message chunk, on
// 127.0.0.1 at the port given first. The second argument is a folder for the server's certificate
// store. The endpoint at the port takes a user name only with an encrypted password; a second
// endpoint two ports above takes the password in the clear under security policy None (node-opcua
// offers that per endpoint, as its "username_unsecure" token policy). Prints "ready" once it listens.
"use strict";
const path = require("path");
const {
    OPCUAServer, OPCUACertificateManager, Variant, DataType, StatusCodes, SecurityPolicy, MessageSecurityMode,
    UserTokenPolicy, UserTokenType,
} = require("node-opcua");

const port = Number(process.argv[2]);
const stateFolder = process.argv[3];
const plainPasswordPort = port + 2;

// Lets the endpoints at Port take a user name whose password travels under the channel's policy None.
function acceptPlainPasswords(server, endpointPort) {
    for (const endpoint of server.endpoints) {
        if (endpoint.port !== endpointPort) continue;
        for (const description of endpoint.endpointDescriptions()) {
            description.userIdentityTokens.push(new UserTokenPolicy({
                policyId: "username_unsecure", tokenType: UserTokenType.UserName, securityPolicyUri: null,
            }));
        }
    }
}

async function main() {
    const certificates = new OPCUACertificateManager({
        rootFolder: path.join(stateFolder, "pki"), automaticallyAcceptUnknownCertificate: true,
    });
    const server = new OPCUAServer({
        port, host: "127.0.0.1", hostname: "127.0.0.1", resourcePath: "", allowAnonymous: true,
        securityPolicies: [SecurityPolicy.None], securityModes: [MessageSecurityMode.None],
        serverCertificateManager: certificates,
        alternateEndpoints: [{
            port: plainPasswordPort, hostname: "127.0.0.1", allowAnonymous: true,
            securityPolicies: [SecurityPolicy.None], securityModes: [MessageSecurityMode.None],
        }],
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
        // 20000 doubles, 160 kB: more than one chunk of 64 kB each way.
        Big: { type: DataType.Double, value: Array.from({ length: 20000 }, (_, i) => i / 4), array: true },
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
    acceptPlainPasswords(server, plainPasswordPort);
    console.log("ready");
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});

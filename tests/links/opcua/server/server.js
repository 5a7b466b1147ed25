// The OPC UA server of the link tests: writable and changing variables of several types below the
// object "Plant", a read-only one, a ranged one, one that a test can remove, one array too big for a
// single message chunk, and folders three deep below "Site", on 127.0.0.1. Arguments: the folder of the server's state (its certificate store, and the file
// "ports" it writes), then the port to listen at, or none for a free one. The endpoint at that port
// takes a user name only with an encrypted password; a second endpoint, always at a free port, takes
// the password in the clear under security policy None (node-opcua offers that per endpoint, as its
// "username_unsecure" token policy). Once it listens the server writes both ports, in that order,
// into "ports" and prints "ready".
"use strict";
const fs = require("fs");
const net = require("net");
const path = require("path");
const {
    OPCUAServer, OPCUACertificateManager, Variant, DataType, StatusCodes, SecurityPolicy, MessageSecurityMode,
    UserTokenPolicy, UserTokenType,
} = require("node-opcua");

const stateFolder = process.argv[2];
const requestedPort = Number(process.argv[3] || 0);
// A port is free when it is tried; another program may take it before the server listens there,
// and the server then tries again with other ports (or, for a port asked for, the same one later).
const kStartAttempts = 10;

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

// A port that nothing listens at on 127.0.0.1 at the moment, other than Taken.
function freePort(taken) {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once("error", reject);
        probe.listen(0, "127.0.0.1", () => {
            const { port } = probe.address();
            probe.close(() => (port === taken ? freePort(taken).then(resolve, reject) : resolve(port)));
        });
    });
}

async function makeServer(port, plainPasswordPort) {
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
        Document: { type: DataType.String, value: "" },
        Stamp: { type: DataType.DateTime, value: new Date(Date.UTC(2020, 0, 2, 3, 4, 5)) },
        Limits: { type: DataType.Double, value: [1, 2, 3], array: true },
        Fixed: { type: DataType.Double, value: 42, readOnly: true },
        // A set point that takes values from 0 to 100 only.
        Percent: { type: DataType.Double, value: 50, range: [0, 100] },
        // A variable that goes away when false is written to "RemovableExists", and comes back with true.
        Removable: { type: DataType.Double, value: 5 },
        // 20000 doubles, 160 kB: more than one chunk of 64 kB each way.
        Big: { type: DataType.Double, value: Array.from({ length: 20000 }, (_, i) => i / 4), array: true },
        // Identifiers of the other kinds: a GUID, and opaque bytes whose base64 form other clients show.
        Serial: { type: DataType.String, value: "SN-0815", nodeId: "g=4E3A6C1B-2D7F-4A90-B1C2-0F1E2D3C4B5A" },
        Batch: { type: DataType.Int32, value: 17, nodeId: "b=wP/uAA==" },
    };
    const addVariable = (parent, prefix, name, entry) => {
        ns.addVariable({
            componentOf: parent, browseName: name, nodeId: entry.nodeId || `s=${prefix}.${name}`,
            dataType: entry.type, valueRank: entry.array ? 1 : -1,
            accessLevel: entry.readOnly ? "CurrentRead" : "CurrentRead | CurrentWrite",
            userAccessLevel: entry.readOnly ? "CurrentRead" : "CurrentRead | CurrentWrite",
            minimumSamplingInterval: 50,
            value: {
                get: () => new Variant({
                    dataType: entry.type, value: entry.value, arrayType: entry.array ? 1 : undefined,
                }),
                set: (variant) => {
                    if (entry.range && (variant.value < entry.range[0] || variant.value > entry.range[1]))
                        return StatusCodes.BadOutOfRange;
                    entry.value = variant.value;
                    if (entry.changed) entry.changed(variant.value);
                    return StatusCodes.Good;
                },
            },
        });
    };
    values.RemovableExists = {
        type: DataType.Boolean, value: true,
        changed: (exists) => {
            const node = addressSpace.findNode(`ns=${ns.index};s=Plant.Removable`);
            if (node && !exists) addressSpace.deleteNode(node);
            if (!node && exists) addVariable(plant, "Plant", "Removable", values.Removable);
        },
    };
    for (const [name, entry] of Object.entries(values)) addVariable(plant, "Plant", name, entry);
    addVariable(area, "Plant.Area1", "Temperature", { type: DataType.Double, value: 20.5 });

    // Folders three deep, as plants organise their servers: Site, its lines, their cells; the
    // cells' variables have numeric identifiers, which say nothing of where they stand.
    const site = ns.addFolder(addressSpace.rootFolder.objects, { browseName: "Site", nodeId: "s=Site" });
    const cells = [["Line1", [["Temperature", 5001, 21.5], ["Pressure", 5002, 1.25]]], ["Line2", [["Temperature", 5003, 23]]]];
    for (const [line, variables] of cells) {
        const folder = ns.addFolder(site, { browseName: line, nodeId: `s=Site.${line}` });
        const cell = ns.addObject({ organizedBy: folder, browseName: "Cell", nodeId: `s=Site.${line}.Cell` });
        for (const [name, id, value] of variables)
            addVariable(cell, "", name, { type: DataType.Double, value, nodeId: `i=${id}` });
    }

    setInterval(() => {
        values.Level.value = (values.Level.value + 1) % 100;
        values.Counter.value += 1;
        values.Running.value = !values.Running.value;
    }, 100);
    return server;
}

async function main() {
    for (let attempt = 1; ; ++attempt) {
        const port = requestedPort || await freePort(0);
        const plainPasswordPort = await freePort(port);
        const server = await makeServer(port, plainPasswordPort);
        try {
            await server.start();
        } catch (error) {
            await server.shutdown(0).catch(() => {});
            if (attempt === kStartAttempts) throw error;
            await new Promise((resolve) => setTimeout(resolve, 300));
            continue;
        }
        acceptPlainPasswords(server, plainPasswordPort);
        // Stopped as a service manager stops it, the server shuts down in order: it says so for a
        // second, then ends its sessions and connections.
        process.on("SIGTERM", () => server.shutdown(1000).then(() => process.exit(0), () => process.exit(1)));
        const ports = path.join(stateFolder, "ports");
        fs.writeFileSync(`${ports}.new`, `${port} ${plainPasswordPort}\n`);
        fs.renameSync(`${ports}.new`, ports);
        console.log("ready");
        return;
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});

// The OPC UA servers of the secure connection tests, on 127.0.0.1 at free ports, in one process:
//  - "secure": endpoints with SignAndEncrypt only, under Basic256Sha256 and Aes128_Sha256_RsaOaep;
//    sessions only with the user name "operator" and the password "plant-secret";
//  - "open": an endpoint with security None and endpoints with Sign under both policies; anonymous
//    sessions or the same user. On its None endpoint the user name is offered under both policies
//    (the password goes encrypted with the server's certificate) and, as a further token policy
//    "username_plain", with the password in the clear;
//  - "lds": a local discovery server, with which both servers register.
// Each keeps its own certificate stores (made on first start) in the state folder given as the only
// argument, trusts every application certificate, and writes its port to <state>/<name>.port.
// Prints "ready" once the servers listen and the discovery server knows them.
"use strict";
const fs = require("fs");
const net = require("net");
const path = require("path");
const {
    OPCUAServer, OPCUADiscoveryServer, RegisterServerMethod, OPCUACertificateManager, Variant, DataType, SecurityPolicy, MessageSecurityMode, StatusCodes,
    UserTokenPolicy, UserTokenType,
} = require("node-opcua");

const stateFolder = process.argv[2];
const users = { isValidUser: (user, password) => user === "operator" && password === "plant-secret" };

// A port nobody listens on now; the server's start retries with another when it was taken meanwhile.
function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.on("error", reject);
        probe.listen(0, "127.0.0.1", () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

function addVariables(server, name) {
    const addressSpace = server.engine.addressSpace;
    const ns = addressSpace.getOwnNamespace();
    let counter = 0;
    setInterval(() => { counter += 1; }, 100);
    ns.addVariable({
        organizedBy: addressSpace.rootFolder.objects, browseName: "Counter", nodeId: "s=Counter",
        dataType: DataType.Double, minimumSamplingInterval: 50,
        value: { get: () => new Variant({ dataType: DataType.Double, value: counter }) },
    });
    ns.addVariable({
        organizedBy: addressSpace.rootFolder.objects, browseName: "Name", nodeId: "s=Name", dataType: DataType.String,
        minimumSamplingInterval: 1000, value: { get: () => new Variant({ dataType: DataType.String, value: name }) },
    });
    // 20000 doubles, 160 kB: many chunks each way, each one signed and encrypted on its own.
    let big = Float64Array.from({ length: 20000 }, (_, i) => i / 4);
    ns.addVariable({
        organizedBy: addressSpace.rootFolder.objects, browseName: "Big", nodeId: "s=Big", dataType: DataType.Double,
        valueRank: 1, accessLevel: "CurrentRead | CurrentWrite", userAccessLevel: "CurrentRead | CurrentWrite",
        minimumSamplingInterval: 1000,
        value: {
            get: () => new Variant({ dataType: DataType.Double, arrayType: 1, value: big }),
            set: (variant) => {
                big = Float64Array.from(variant.value);
                return StatusCodes.Good;
            },
        },
    });
}

// The open server's None endpoint also takes the password in the clear, as a second token policy.
function offerPlainPassword(server) {
    for (const endpoint of server.endpoints) {
        for (const description of endpoint.endpointDescriptions()) {
            if (description.securityMode !== MessageSecurityMode.None) continue;
            description.userIdentityTokens.push(new UserTokenPolicy({
                policyId: "username_plain", tokenType: UserTokenType.UserName, securityPolicyUri: SecurityPolicy.None,
            }));
        }
    }
}

async function certificateStore(name) {
    const store = new OPCUACertificateManager({
        rootFolder: path.join(stateFolder, `pki-${name}`), automaticallyAcceptUnknownCertificate: true,
    });
    await store.initialize();
    return store;
}

// Makes a server at a free port and starts it; Make(port) gives the server object.
async function startAtFreePort(name, make) {
    for (let attempt = 0; ; ++attempt) {
        const port = await freePort();
        const server = await make(port);
        try {
            await server.start();
        } catch (error) {
            if (attempt < 20 && String(error).includes("EADDRINUSE")) continue;
            throw error;
        }
        fs.writeFileSync(path.join(stateFolder, `${name}.port`), `${port}\n`);
        return { server, port };
    }
}

async function startServer(name, options) {
    const certificates = await certificateStore(name);
    const userCertificates = await certificateStore(`${name}-users`);
    const { server } = await startAtFreePort(name, async (port) => {
        const server = new OPCUAServer({
            port, host: "127.0.0.1", hostname: "127.0.0.1", resourcePath: "", serverCertificateManager: certificates,
            userCertificateManager: userCertificates,
            applicationUri: `urn:kq-test:${name}`,
            buildInfo: { productName: `KQ ${name} test server`, softwareVersion: "1.0" },
            serverInfo: { applicationName: { text: `KQ ${name} test server` }, applicationUri: `urn:kq-test:${name}` },
            userManager: users, ...options,
        });
        await server.initialize();
        addVariables(server, name);
        return server;
    });
    return server;
}

async function main() {
    fs.mkdirSync(stateFolder, { recursive: true });
    const ldsCertificates = await certificateStore("lds");
    const ldsUserCertificates = await certificateStore("lds-users");
    const { server: lds, port: ldsPort } = await startAtFreePort("lds", async (port) => new OPCUADiscoveryServer({
        port, host: "127.0.0.1", hostname: "127.0.0.1", serverCertificateManager: ldsCertificates,
        userCertificateManager: ldsUserCertificates,
    }));
    const registration = {
        registerServerMethod: RegisterServerMethod.LDS, discoveryServerEndpointUrl: `opc.tcp://127.0.0.1:${ldsPort}`,
    };
    await startServer("secure", {
        ...registration, allowAnonymous: false,
        securityPolicies: [SecurityPolicy.Basic256Sha256, SecurityPolicy.Aes128_Sha256_RsaOaep],
        securityModes: [MessageSecurityMode.SignAndEncrypt],
    });
    const open = await startServer("open", {
        ...registration, allowAnonymous: true,
        securityPolicies: [SecurityPolicy.None, SecurityPolicy.Basic256Sha256, SecurityPolicy.Aes128_Sha256_RsaOaep],
        securityModes: [MessageSecurityMode.None, MessageSecurityMode.Sign],
    });
    offerPlainPassword(open);
    for (let wait = 0; lds.registeredServerCount < 2 && wait < 300; ++wait) await new Promise((r) => setTimeout(r, 100));
    console.log("ready");
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});

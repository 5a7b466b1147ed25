// The program itself, without a display, on its first run: a named server that the user wrote into
// the settings file by hand, the way docs/opc.md spells it, with a user name and password; and a name
// that no settings hold, whose error says where the settings file is.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "tests/links/opcua/opcua_test_support.h"

namespace kq::links::opc {
namespace {

constexpr const char* kScript = R"(Dim([server], vbValue, OPCConnect([localhost], [%s]));
Trace(Concat([server ], String(server, 0, 0), [: ], OPCGetLastErrorMsg));
Dim([group], vbValue, OPCAddGroup(server, [G], 1, 250));
Dim([item], vbValue, OPCAddItem(server, group, [ns=1;s=Plant.Fixed], 1));
OPCRead(server, group, 3, 2, item);
Trace(Concat([value ], OPCGetValue(server, item, 2)));
Exit;
)";

class KqNamedServerJourney : public ::testing::Test {
protected:
    std::string SettingsFile() const {
        return Folder.filePath("config/Brelmont Korvantile Velastro/Korvantile Velastro 6.0.ini").toStdString();
    }
    void WriteSettingsByHand(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
        std::ofstream(SettingsFile()) << text;
    }
    TProgramRun Run(const std::string& name) {
        const std::string script = Folder.filePath("named.app").toStdString();
        std::string text = kScript;
        text.replace(text.find("%s"), 2, name);
        std::ofstream(script) << text;
        return RunProgram(Folder.path(), script);
    }
    QTemporaryDir Folder;
};

TEST_F(KqNamedServerJourney, AServerWrittenByHandWithAUserAndPasswordWorksOnTheFirstRun) {
    // The test server takes a user name on its second endpoint, with the password in the clear.
    WriteSettingsByHand("[OPC UA\\Servers\\Plant]\nEndpoint=" + PlainPasswordEndpoint() +
                        "\nUser Name=operator\nPassword=plant-secret\nAllow Password In Clear=true\n");
    const auto [traces, errors] = Run("Plant");
    EXPECT_NE(traces.find("server 1: \n"), std::string::npos) << traces << errors;
    // A variable that no other test changes.
    EXPECT_NE(traces.find("value 42\n"), std::string::npos) << traces << errors;
    EXPECT_EQ(traces.find("plant-secret"), std::string::npos) << traces;
    // No secret store runs here: the password stays in the file, and standard error says so.
    EXPECT_NE(errors.find("a password written into the settings file stays there"), std::string::npos) << errors;
    std::ifstream file(SettingsFile());
    const std::string settings((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("plant-secret"), std::string::npos) << settings;
}

TEST_F(KqNamedServerJourney, ANameThatNoSettingsHoldSaysWhereTheSettingsFileIs) {
    WriteSettingsByHand("[OPC UA\\Servers\\Plant]\nEndpoint=" + TestEndpoint() + "\n");
    const auto [traces, errors] = Run("Plant Floor");
    EXPECT_NE(traces.find("server 0: "), std::string::npos) << traces;
    EXPECT_NE(traces.find("No OPC UA server named \"Plant Floor\" is configured: name one in the group "
                          "[OPC UA\\Servers\\Plant Floor] of the settings file " +
                          SettingsFile()),
              std::string::npos)
        << traces;
}

} // namespace
} // namespace kq::links::opc

/*
 * Checks how installation settings are parsed from JSON, looked up, masked for display and turned
 * into asset paths, and how the data directory is chosen and created. Most tests build an
 * Installation from inline text and query it directly; one makes it current for the whole process
 * and reads it through the free function that game code uses. The data directory tests change
 * environment variables, so they run in a fixture that puts them back.
 */
#include "engine/installation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/data_dir.h"
#include "platform/engine/installation.h"
#include "support/temp_dir.h"

namespace {

using engine::Installation;
using engine::InstallationError;

TEST(Installation, ReadsScalarsAsTextAndFallsBackForAbsentKeys) {
    auto installation = Installation::parse(
        R"({"privacy_url": "https://example.org/p", "interval": 30, "test_mode": true})", "test.json");
    EXPECT_EQ(installation.get("privacy_url"), "https://example.org/p");
    // The JSON number 30 and the boolean true come back as the text "30" and "true".
    EXPECT_EQ(installation.get("interval"), "30");
    EXPECT_EQ(installation.get("test_mode"), "true");
    EXPECT_EQ(installation.get("store_url", "none"), "none");
    // The fallback given to get is not stored, so has still reports the key as absent.
    EXPECT_FALSE(installation.has("store_url"));
}

TEST(Installation, MalformedFilesAreRefusedWithoutQuotingTheirText) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{\"applovin_sdk_key\": \"s3cr3t-value\"\n,,}", "is not valid JSON (at line 2, column"},
        {"[\"s3cr3t-value\"]", "must hold a JSON object"},
        {"{\"admob_app_id\": {\"nested\": \"s3cr3t-value\"}}", "\"admob_app_id\" must be a string, number or boolean"},
    };
    for (const auto& c : cases) {
        try {
            Installation::parse(c.text, "inst.json");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InstallationError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("inst.json"), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            // Searches for just the start of the value, so even a partial quote in the message
            // fails.
            EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
        }
    }
    EXPECT_THROW(Installation::load("/nonexistent/installation.json"), InstallationError);
}

TEST(Installation, SecretKeysAreRedacted) {
    auto installation = Installation::parse(
        R"({"applovin_sdk_key": "k", "admob_app_id": "a", "API_Token": "t", "client_secret": "s",
            "privacy_url": "https://example.org/p"})",
        "test.json");
    // The mixed case of API_Token shows that masking does not depend on lower-case names.
    for (const char* key : {"applovin_sdk_key", "admob_app_id", "API_Token", "client_secret"})
        EXPECT_EQ(installation.redacted(key), "<redacted>") << key;
    EXPECT_EQ(installation.redacted("privacy_url"), "https://example.org/p");
    // An absent key reads differently from a masked one, so a missing setting can be told from a
    // hidden one.
    EXPECT_EQ(installation.redacted("missing"), "<unset>");
}

TEST(Installation, BundledDefaultNamesTheBundledRemoteConfiguration) {
    std::filesystem::path assets = BRICKYARD_ASSETS_DIR;
    auto installation = Installation::load(assets / "installation" / "default.json");
    // The bundled path is relative to the installation folder, not to the assets root, so that
    // folder is passed as the base.
    std::string source = engine::resolve_asset_path(installation.get("remote_config_source"), assets / "installation");
    EXPECT_TRUE(std::filesystem::exists(source)) << source;
    EXPECT_TRUE(installation.get("privacy_url").starts_with("https://"));
}

TEST(Installation, RelativePathsResolveUnderTheAssetsDirectory) {
    // Only the relative path is joined to the base; an absolute path and a web address come back
    // unchanged.
    EXPECT_EQ(engine::resolve_asset_path("remote_config/a.json", "/opt/by/assets"), "/opt/by/assets/remote_config/a.json");
    EXPECT_EQ(engine::resolve_asset_path("/etc/a.json", "/opt/by/assets"), "/etc/a.json");
    EXPECT_EQ(engine::resolve_asset_path("https://cfg.example.org/a", "/opt/by/assets"), "https://cfg.example.org/a");
    EXPECT_EQ(engine::resolve_asset_path("", "/opt/by/assets"), "");
}

TEST(Installation, GameCodeReadsTheCurrentInstallation) {
    engine::set_installation(Installation::parse(R"({"privacy_url": "https://example.org/p"})", "t"));
    EXPECT_EQ(engine::installation_setting("privacy_url"), "https://example.org/p");
    EXPECT_EQ(engine::installation_setting("store_url", "fallback"), "fallback");
    // The current installation outlives the test, so an empty one is put back for the tests that
    // follow.
    engine::set_installation(Installation());
}

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"})
            if (const char* v = getenv(name)) saved_.emplace_back(name, v);
    }
    void TearDown() override {
        // A variable that was not set before has no saved entry, so the loop alone would leave the
        // test's XDG_DATA_HOME behind.
        unsetenv("XDG_DATA_HOME");
        for (auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(DataDirTest, FollowsXdgThenHomeAndCreatesTheDirectory) {
    TempDir dir;
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(engine::default_data_dir(), dir / ".local/share/brickyard");
    // A relative XDG_DATA_HOME is ignored.
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(engine::default_data_dir(), dir / ".local/share/brickyard");
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    // Without an argument the default is used and created. An explicit path is taken as it is,
    // with no brickyard folder added, and its missing parents are created too.
    EXPECT_EQ(engine::prepare_data_dir(), dir / "xdg/brickyard");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "xdg/brickyard"));
    EXPECT_EQ(engine::prepare_data_dir(dir / "given/deep"), dir / "given/deep");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "given/deep"));
}

TEST_F(DataDirTest, AnUncreatableDirectoryIsAClearError) {
    TempDir dir;
    // A regular file stands where the parent directory would be, so creation fails whatever
    // permissions the test runs with.
    write_file(dir / "file", "x");
    EXPECT_THROW(engine::prepare_data_dir(dir / "file" / "sub"), std::runtime_error);
}

}  // namespace

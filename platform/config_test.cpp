/*
 * Checks how a settings text becomes a Config, or an error that names the place and key. Tests on
 * literal text call parseConfig with a hand-made environment, so nothing outside the test decides
 * the result. Tests that need a real file, its permissions or the logged lines call loadConfig
 * with a RecordingLog and search what it recorded. Two of the tests also hold down that a secret's
 * characters stay out of errors and log lines.
 */
#include "platform/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/testing/test_support.h"

namespace quorvalle {
namespace {

// Answers every name with "not set", so the values in the text alone decide. With the process
// environment, a secret variable exported on the developer's machine could replace the value under
// test.
const Environment kNoEnvironment = [](std::string_view) { return std::nullopt; };

TEST(Config, TheCommittedDefaultLoadsWithEverySetting) {
  RecordingLog log;
  ConfigLoad load = loadConfig(std::string(QUORVALLE_SOURCE_DIR) + "/config/quorvalle.toml", log);
  // ASSERT rather than EXPECT, because the next line dereferences the optional. The streamed error
  // shows why the file was refused.
  ASSERT_TRUE(load.config) << load.error;
  const Config& c = *load.config;
  // Comparing an optional with a plain value is also false when the optional is empty, so these
  // lines check presence and value at once.
  EXPECT_EQ(c.game.version, "0.1.0");
  EXPECT_FALSE(c.game.administratorName);  // "" means unset
  EXPECT_EQ(c.invitation.marker, "https://acceptinvite/");
  EXPECT_EQ(c.pages.feedbackEmail, "feedback@quorvalle.example.org");
  EXPECT_EQ(c.pages.orderOfOperations, "https://quorvalle.example.org/order-of-operations");
  EXPECT_FALSE(log.contains("configuration: pages."));  // every button has its address
  EXPECT_EQ(c.storage.bucket, "quorvalle-results");
  EXPECT_FALSE(c.storage.uploadUrl);
  EXPECT_EQ(c.database.backend, DatabaseBackend::kEmbedded);
  EXPECT_EQ(c.database.waitReplicas, 0);
  EXPECT_EQ(c.culture.fallbackRegion, "GB");
  EXPECT_DOUBLE_EQ(c.ads.showSeconds, 5.0);
  EXPECT_TRUE(log.contains("no player is the administrator", LogLevel::kInfo));
  EXPECT_TRUE(log.contains("the dictionary challenge is off", LogLevel::kInfo));
  EXPECT_FALSE(log.contains("rewarded advertisements are off"));
}

TEST(Config, BadFilesFailWithTheKeyAndPlaceButNeverTheValue) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[game\nversion = 1", "quorvalle.toml:1:"},
      {"[pages]\nfeedbakEmail = \"a@b.org\"", "quorvalle.toml:2:1: pages.feedbakEmail is not a known setting"},
      {"[game]\nversion = 7", "game.version must be a text"},
      {"version = \"1\"", "\"version\" must be a [table]"},
      {"[invitation]\nmarker = \"https://invite/\"", "invitation.marker must be exactly 21 characters"},
      {"[invitation]\nmarker = \"https://acceptinvitX/\"", "must contain \"acceptinvite\""},
      {"[pages]\nsocialPage = \"http://social.example.org\"", "pages.socialPage must start with https://"},
      {"[pages]\nfeedbackEmail = \"mailto:me@example.org\"", "pages.feedbackEmail must be a bare address"},
      {"[culture]\nfallbackRegion = \"gb\"", "culture.fallbackRegion must be two capital letters"},
      {"[storage]\nbucket = \"../outside\"", "storage.bucket may hold only"},
      {"[ads]\nshowSeconds = -1", "ads.showSeconds must lie between 0 and 60 seconds"},
      {"[ads]\nloadFails = \"yes\"", "ads.loadFails must be true or false"},
      {"[database]\nbackend = \"postgres\"", "database.backend must be \"embedded\" or \"redis\""},
      {"[database]\nbackend = \"redis\"\naddress = \"\"", "database.address is not set"},
      {"[database]\naddress = \"localhost\"", "database.address must be host:port"},
      {"[database]\npassword = \"s3cr\\u0001t\"", "database.password must not contain control"},
      {"[database]\nwaitReplicas = -1", "database.waitReplicas must be a whole number from 0 to 5"},
      {"[database]\nwaitReplicas = 1.5", "database.waitReplicas must be a whole number from 0 to 5"},
      {"[database]\nwaitReplicas = 6", "database.waitReplicas must be a whole number from 0 to 5"},
  };
  for (const auto& c : cases) {
    ConfigLoad load = parseConfig(c.text, "quorvalle.toml", kNoEnvironment);
    EXPECT_FALSE(load.config) << c.text;
    EXPECT_NE(load.error.find(c.error), std::string::npos) << c.text << "\n  gave: " << load.error;
    EXPECT_EQ(load.error.find("s3cr"), std::string::npos) << load.error;
  }
}

// The cases break a secret in different ways (bad escape, text after the closing quote, no quotes,
// raw control byte, short unicode escape, unclosed multi-line text) and reach it by different
// spellings: another table, an inline table and a quoted key. Hiding the value must therefore not
// depend on how the key was written.
TEST(Config, AMalformedSecretIsNeverQuoted) {
  // A secret that did not parse was echoed by the parser's description ("unknown escape sequence
  // '\q'", "saw 'Z'"), showing characters of it in the error and so in the log.
  const char* cases[] = {
      "[database]\npassword = \"s3cr\\qZ\"\n",
      "[database]\npassword = \"s3cr\" Z\n",
      "[database]\npassword = s3crZ\n",
      "[database]\npassword = 's3cr\x01Z'\n",
      "[database]\npassword = \"s3cr\\u12Z\"\n",
      "[database]\npassword = \"\"\"s3cr\nZ\\q\nZ\"\n",
      "[dictionary]\nappKey = \"s3cr\\qZ\"\n",
      "database = { password = \"s3cr\\qZ\" }\n",
      "[database]\n\"password\" = \"s3cr\\qZ\"\n",
  };
  for (const char* text : cases) {
    ConfigLoad load = parseConfig(text, "quorvalle.toml", kNoEnvironment);
    EXPECT_FALSE(load.config) << text;
    EXPECT_NE(load.error.find("quorvalle.toml:"), std::string::npos) << load.error;
    // The message has to mention that a secret is involved, so that whoever edits the file knows
    // which kind of value to look at although the parser's detail is left out.
    EXPECT_NE(load.error.find("secret"), std::string::npos) << load.error;
    EXPECT_EQ(load.error.find("s3cr"), std::string::npos) << load.error;
    // Each case carries a capital Z near the malformed spot, which catches a parser quoting just
    // one character. The whole message is searched, so neither its wording nor the file name
    // passed in may contain a capital Z.
    EXPECT_EQ(load.error.find('Z'), std::string::npos) << text << "\n  gave: " << load.error;
    EXPECT_EQ(load.error.find("\\q"), std::string::npos) << text << "\n  gave: " << load.error;
  }
  // Other settings still say what the parser saw.
  ConfigLoad plain = parseConfig("[pages]\nsocialPage = \"https://a\\qb\"\n", "quorvalle.toml", kNoEnvironment);
  EXPECT_NE(plain.error.find("unknown escape sequence"), std::string::npos) << plain.error;
}

// The environment here supplies the password but not the dictionary key, which shows that each
// secret is overridden on its own and otherwise keeps the file's value.
TEST(Config, SecretsFromTheEnvironmentOverrideTheFile) {
  const Environment environment = [](std::string_view name) -> std::optional<std::string> {
    if (name == kDatabasePasswordVariable) return "from-environment";
    return std::nullopt;
  };
  ConfigLoad load = parseConfig(
      "[database]\nbackend = \"redis\"\naddress = \"db.example.org:6380\"\npassword = \"from-file\"\n"
      "[dictionary]\nappKey = \"key-from-file\"",
      "x.toml", environment);
  ASSERT_TRUE(load.config) << load.error;
  EXPECT_EQ(load.config->database.backend, DatabaseBackend::kRedis);
  EXPECT_EQ(load.config->database.password, "from-environment");
  EXPECT_EQ(load.config->dictionary.appKey, "key-from-file");
}

TEST(Config, WarnsWithoutTheSecretWhenOthersMayReadIt) {
  testing::TempFolder folder;
  const auto file = folder / "quorvalle.toml";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before loadConfig reads it.
  std::ofstream(file) << "[dictionary]\nappKey = \"very-secret-key\"\n";
  RecordingLog log;
  // Set explicitly because the mode of a newly created file depends on the umask; 0644 lets group
  // and others read.
  chmod(file.c_str(), 0644);
  ASSERT_TRUE(loadConfig(file, log).config);
  EXPECT_TRUE(log.contains("holds a secret and other users may read it", LogLevel::kWarning));
  chmod(file.c_str(), 0600);
  // A fresh log is needed: the first one still holds the warning from the 0644 load, and the check
  // below would find it.
  RecordingLog privateLog;
  ASSERT_TRUE(loadConfig(file, privateLog).config);
  EXPECT_FALSE(privateLog.contains("holds a secret"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("very-secret-key"), std::string::npos);
  EXPECT_FALSE(loadConfig(folder / "missing.toml", log).config);
}

}  // namespace
}  // namespace quorvalle

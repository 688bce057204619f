// The command line: its parsing and script modes, the real program's --list
// and --export on files they may only read: exit codes, and every byte left
// as it was.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "apps/editor/cli.h"
#include "apps/editor/delivery_log.h"
#include "store/definition_store.h"
#include "store/notification_io.h"
#include "store/outbox.h"
#include "store/seed.h"
#include "tests/support/loopback_receivers.h"
#include "tests/support/temp_dir.h"

namespace quillmont::editor {
namespace {

namespace fs = std::filesystem;
namespace testing = quillmont::testing;
using testing::ReadText, testing::TempDir;

std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename()] = ReadText(entry.path());
  return files;
}

// As root the program runs as nobody, for whom permissions count.
int RunEditor(const std::string& args, const std::string& output) {
  const int rc = std::system(
      (quillmont::testing::AsNobody() + QM_EDITOR_BINARY + " " + args + " >" + output + " 2>&1 </dev/null").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The script modes read, as nobody, whatever file they meet through the
// store's read-only open: it never creates, lays out or migrates, and every
// byte beside the file stays as it was.
TEST(ReadOnlyModes, ListAndExportNeverWriteAndReadWhatTheyMay) {
  constexpr auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const struct {
    int schema;  // -1 nothing, 0 an empty file, 1..: a database of that version; 98 text; 99 a foreign database
    bool readOnlyFile, readOnlyFolder;
    const char* says;
  } cases[] = {
      {-1, false, false, "There is no database"},
      {0, false, false, "holds no Quillmont database"},
      {98, false, false, "is not a database file"},
      {99, false, false, "of another program"},
      {2, true, false, "Core network outage"},                      // older, in a read-only rollback-journal file
      {store::kSchemaVersion, false, true, "Core network outage"},  // WAL, in a read-only folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schema);
    quillmont::testing::TempDir scratch;
    // Names a URI would misread: a WAL database in a read-only folder is read through one.
    const fs::path folder = scratch.File("d\xC3\xA9p\xC3\xB4t %3F?#");
    fs::create_directory(folder);
    fs::permissions(scratch.File(""), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    const std::string db = (folder / "q #1?mode=rwc%41.db").string();
    if (c.schema == 0 || c.schema == 98)
      quillmont::testing::WriteText(db, c.schema ? "not a database, though long enough for one" : "");
    sqlite3* foreign = nullptr;
    if (c.schema == 99 && sqlite3_open(db.c_str(), &foreign) == SQLITE_OK)
      sqlite3_exec(foreign, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(foreign);
    if (c.schema > 0 && c.schema <= store::kSchemaVersion) {
      auto store = store::Store::Open(db, {.upToVersion = c.schema});
      store::SeedDatabase(*store);
      if (!c.readOnlyFolder) store->Db().Exec("PRAGMA journal_mode = DELETE");
    }
    if (c.schema >= 0) fs::permissions(db, c.readOnlyFile ? readOnly : fs::perms(0644));  // the other user reads
    if (c.readOnlyFolder) fs::permissions(folder, readOnly | fs::perms::owner_exec | fs::perms::others_exec);
    const int exitCode = *c.says == 'C' ? 0 : 4;
    const std::string named = "--db '" + db + "'";
    const auto before = FilesIn(folder);
    EXPECT_EQ(RunEditor(named + " --list", scratch.File("list.txt")), exitCode);
    EXPECT_NE(ReadText(scratch.File("list.txt")).find(c.says), std::string::npos) << ReadText(scratch.File("list.txt"));
    EXPECT_EQ(RunEditor(named + " --export 1", scratch.File("export.txt")), exitCode);
    // An older database has no delivery log: nothing listed, and a note says so.
    EXPECT_EQ(RunEditor(named + " --deliveries", scratch.File("log.txt")), exitCode);
    EXPECT_EQ(ReadText(scratch.File("log.txt")).find("no delivery log") != std::string::npos, c.schema == 2);
    // A refused document is checked on a read-only connection: nothing is opened for writing.
    quillmont::testing::WriteText(scratch.File("bad.json"), R"({"formatVersion": 1, "notifications": [{}]})");
    if (exitCode == 0) {
      EXPECT_EQ(RunEditor(named + " --import " + scratch.File("bad.json"), scratch.File("import.txt")), 6)
          << ReadText(scratch.File("import.txt"));
    }
    EXPECT_EQ(FilesIn(folder), before) << "a file changed, appeared or went";
    fs::permissions(folder, fs::perms::owner_all);
  }
}

TEST(CommandLine, ParsesAndRunsTheScriptModes) {
  for (const char* line :
       {"--list --export 3", "--export x", "--export 0", "--db", "--bogus", "--prune", "--no-mouse --list",
        "--deliveries --state lost", "--list --json", "--list --state sent --since 1h"}) {
    std::istringstream words(line);
    EXPECT_THROW(ParseCommandLine({std::istream_iterator<std::string>(words), {}}), std::invalid_argument) << line;
  }
  EXPECT_TRUE(ParseCommandLine({"--no-mouse"}).noMouse);
  const CommandLine cl = ParseCommandLine({"--db=/x.db", "--export=4"});
  EXPECT_EQ(cl.exportNumber, 4);
  EXPECT_EQ(cl.database, std::optional<std::string>("/x.db"));

  TempDir dir;
  const std::string db = dir.File("q.db");
  store::SeedDatabase(*store::Store::Open(db));
  auto run = [](std::vector<std::string> args, std::string* output = nullptr, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = RunProgram(args, in, out, err);
    if (output) *output = out.str() + err.str();
    return code;
  };
  std::string output;
  EXPECT_EQ(run({"--db", db, "--list"}, &output), exit_code::Ok);
  EXPECT_EQ(output, "1\tCore network outage\n2\tServer room environment\n");
  EXPECT_EQ(run({"--db", db, "--export", "1"}, &output), exit_code::Ok);
  EXPECT_EQ(output, store::ExportJson(*store::Store::Open(db), 1));
  EXPECT_EQ(run({"--db", db, "--export", "99"}, &output), exit_code::NotFound);
  EXPECT_EQ(run({"--db", dir.File("missing.db"), "--list"}, &output), exit_code::DatabaseRefused);
  EXPECT_EQ(output, "quillmont-editor: There is no database at " + dir.File("missing.db") + ".\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.db")));
  const std::string text = dir.File("text.db");
  { std::ofstream(text) << "not a database"; }
  EXPECT_EQ(run({"--db", text, "--list"}, &output), exit_code::DatabaseRefused);
  EXPECT_EQ(output, "quillmont-editor: " + text + " is not a database file. It was left unchanged.\n");
  EXPECT_EQ(run({"--wrong"}, &output), exit_code::Usage);
  EXPECT_TRUE(output.ends_with(": The following argument was not expected: --wrong\nTry 'quillmont-editor --help'.\n"));
  EXPECT_EQ(run({"--help"}, &output), exit_code::Ok);
  EXPECT_EQ(output, UsageText());

  // Notifications as code: all of them out, and in again from standard input.
  std::string exported;
  EXPECT_EQ(run({"--db", db, "--export-all"}, &exported), exit_code::Ok);
  EXPECT_EQ(exported, store::ExportAllJson(*store::Store::Open(db)));
  const std::string renamed = std::regex_replace(exported, std::regex("Core network"), "Core");
  EXPECT_EQ(run({"--db", db, "--import", "-", "--dry-run", "--prune"}, &output, renamed), exit_code::Ok);
  EXPECT_EQ(output,
            "create\t1\tCore outage\nunchanged\t2\tServer room environment\nprune\t1\tCore network outage\n"
            "dry run: 1 to create, 0 to replace, 1 unchanged, 1 to prune; nothing was written\n");
  const std::string bad = R"({"formatVersion": 1, "notifications": [{"name": "x", "eventTypes": ["nope"]}]})";
  EXPECT_EQ(run({"--db", db, "--import", "-"}, &output, bad), exit_code::InputRefused);
  EXPECT_NE(output.find("notifications[0].eventTypes[0]: \"nope\" is not an event type"), std::string::npos) << output;
  EXPECT_EQ(run({"--db", db, "--import", dir.File("missing.json")}, &output), exit_code::InputRefused);
  EXPECT_EQ(output, "quillmont-editor: " + dir.File("missing.json") +
                        ": cannot be opened (No such file or directory)\n" +
                        "quillmont-editor: The document was refused (1 problem). Nothing was written.\n");
  EXPECT_EQ(run({"--db", db, "--import", "-"}, &output, exported), exit_code::Ok);
  EXPECT_EQ(output,
            "unchanged\t1\tCore network outage\nunchanged\t2\tServer room environment\n"
            "imported: 0 created, 0 replaced, 2 unchanged, 0 pruned\n");

  // The delivery log: one attempt a line, its texts escaped as --list escapes names; filters; JSON lines.
  const store::Destination trap{store::Destination::Kind::Trap, "2001:db8::1", 162, "SNMP v1"};
  {
    auto writer = store::Store::Open(db);
    const store::Destination mail{store::Destination::Kind::Mail, "", 0, "", "", "a@example.org", "s", "m"};
    const auto rows = store::RecordEvent(writer->Db(), {"node.down", "Node Down", "r1\tx", "m", store::NowMs()},
                                         {{1, 1, "Core network outage", mail}, {2, 1, "Server room é", trap}}, 0,
                                         "test", store::NowMs() + 60000);
    store::RecordAttempts(writer->Db(), "test", {{rows[0].id, store::AttemptResult::What::Failed, "550 \x1b[31m"}});
  }
  EXPECT_EQ(run({"--db", db, "--deliveries", "--state", "failed"}, &output), exit_code::Ok);
  EXPECT_EQ(output.substr(output.find('\t')),
            "\t1\t1\tCore network outage\tnode.down\tr1\\x09x\t1\tfailed\te-mail to a@example.org\t550 \\x1b[31m\n");
  EXPECT_EQ(run({"--db", db, "--deliveries", "--notification", "2", "--json", "--since", "1h"}, &output), 0);
  for (const char* part : {R"("name":"Server room \u00e9","revision":1},"event":{"key":"node.down","node":"r1\tx")",
                           R"("attempt":0,"result":"sending","state":"sending","destination":{"kind":"trap",)"
                           R"("host":"2001:db8::1","port":162,"version":"SNMP v1"},"outcome":"","dispatcher":""})"})
    EXPECT_NE(output.find(part), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_EQ(run({"--db", db, "--deliveries", "--since", "2999-01-01T00:00Z"}, &output), exit_code::Ok);
  EXPECT_EQ(output, "");
  // In the list: the time of a delivery today, the day of one this year, else the month and year.
  setenv("TZ", "UTC", 1);
  tzset();
  store::Delivery last;
  const std::int64_t noon = 1781524800000, day = 86400000;  // 2026-06-15 12:00 UTC
  for (const auto& [ago, text] : {std::pair<std::int64_t, const char*>{60000, "queued 11:59"},
                                  {40 * day, "queued May 06"},
                                  {365 * day, "queued Jun 2025"}}) {
    last.updated = noon - ago;
    EXPECT_EQ(LastDeliveryText(last, noon), text);
  }
  EXPECT_EQ(DestinationText(trap), "SNMP v1 trap to [2001:db8::1]:162");
  for (const auto& [since, ms] : {std::pair{"2026-12-07", 1796601600000}, {"2026-12-07T06:00:30Z", 1796623230000}})
    EXPECT_EQ(ParseCommandLine({"--deliveries", "--since", since}).deliveries.since, ms) << since;
}

// A password written in --db: no message shows it, however malformed the
// location, and ps stops showing it once the program has read it.
TEST(ServerLocations, APasswordIsNeverShownAndLeavesTheArguments) {
  for (const char* location :
       {"postgresql://noc:Wr0ngPass@[::1/quillmont", "postgresql://noc:Wr0ng%ZZPass@localhost/q",
        "postgresql://noc:Wr0ng@Pass@localhost/q", "POSTGRESQL://noc:Wr0ngPass@/q?host=/nonexistent",
        "host=/nonexistent password=Wr0ngPass dbname=q", "host=/none password='Wr0ng Pass' x=y"}) {
    int code = -1;
    const std::string out =
        testing::Output(std::string(QM_EDITOR_BINARY) + " --db \"" + location + "\" --list 2>&1", &code);
    EXPECT_EQ(code, exit_code::DatabaseRefused) << location << ": " << out;
    EXPECT_EQ(out.find("Wr0ng"), std::string::npos) << out;
    EXPECT_EQ(out.find("Pass"), std::string::npos) << out;
  }
  testing::SilentServer silent;
  const std::string pid = testing::Output(
      std::string(QM_EDITOR_BINARY) + " --db=postgresql://noc:Wr0ngPass@127.0.0.1:" + std::to_string(silent.Port()) +
      "/q?connect_timeout=10 --list >/dev/null 2>&1 & echo $!");
  const std::string cmdline = "/proc/" + pid.substr(0, pid.find('\n')) + "/cmdline";
  EXPECT_TRUE(testing::WaitUntil([&] {
    return ReadText(cmdline).find("//noc:*********@127.0.0.1:") != std::string::npos;
  })) << ReadText(cmdline);
  EXPECT_EQ(ReadText(cmdline).find("Wr0ng"), std::string::npos);
  ::kill(std::stoi(pid), SIGTERM);
}

}  // namespace
}  // namespace quillmont::editor

// How the writer and the error report replace their target: through
// symbolic links (the link stays, the file it names is written or made), or
// not at all (loops, links into no directory); a writer killed midway leaves
// nothing behind; the permission bits a file gets; a directory that takes no
// new file.  Each row works in a folder of its own, whose whole listing is
// checked afterwards, so that a temporary file left anywhere shows.
#include <hpsVRML.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "WriterTestSupport.h"
#include "base/FileReplacement.h"
#include "base/Messages.h"

namespace {

namespace fs = std::filesystem;
using writertest::Scene;

const std::string kOldText = "old\n";

// A fresh folder for one row, under the scratch folder.
std::string rowFolder(const std::string& name) {
    const std::string dir = writertest::scratchPath(name);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    return dir;
}

void writeText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// Every name under `dir`, relative to it, links not followed.
void addNames(const std::string& dir, const std::string& prefix, std::set<std::string>& names) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.insert(prefix + name);
        struct stat st;
        if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            addNames(dir + "/" + name, prefix + name + "/", names);
    }
    closedir(d);
}

std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    addNames(dir, "", names);
    return names;
}

bool startsWithHeader(const std::string& path) {
    return writertest::readFile(path).compare(0, writertest::headerText().size(), writertest::headerText()) == 0;
}

std::string linkText(const std::string& path) {
    std::error_code ec;
    const fs::path text = fs::read_symlink(path, ec);
    return ec ? "<no link>" : text.string();
}

Scene smallScene() {
    Scene root(new hpsSeparator());
    root->addChild(new hpsSphere());
    return root;
}

// --- symbolic links ----------------------------------------------------------

// Link texts may start with "$/", which stands for the row's folder, to make
// an absolute link.
struct LinkRow {
    const char* name;
    std::vector<std::string> folders;                          // made first
    std::vector<std::string> files;                            // holding kOldText
    std::vector<std::pair<std::string, std::string>> links;    // name, link text
    const char* written;                                       // the path given to the writer
    const char* receives; // the file that then holds the scene; "" when refused
    const char* refusal;  // "", "loop", or the file a link into no directory names
};

std::ostream& operator<<(std::ostream& os, const LinkRow& row) { return os << row.name; }

// A link text of the table as the link holds it.
std::string absoluteIn(const std::string& dir, const std::string& text) {
    return text.rfind("$/", 0) == 0 ? dir + text.substr(1) : text;
}

class WriterLinks : public ::testing::TestWithParam<LinkRow> {};

// What the writer says on standard error for the row.
std::string expectedComplaint(const LinkRow& row, const std::string& dir, const std::string& written) {
    const std::string refusal = row.refusal;
    if (*row.receives) return "";
    std::string text = hpsvrml::msg::CouldNotOpenFile + written + "\n";
    if (refusal == "loop") text += hpsvrml::msg::LinkLoop + written + "\n";
    else if (!refusal.empty())
        text += hpsvrml::msg::LinkToNoDirectory + written + " -> " + dir + "/" + refusal + "\n";
    return text;
}

TEST_P(WriterLinks, LinksStayAndTheFileTheyNameIsWritten) {
    const LinkRow& row = GetParam();
    const std::string dir = rowFolder(std::string("links-") + row.name);
    std::set<std::string> expected;
    for (const std::string& f : row.folders) {
        fs::create_directories(dir + "/" + f);
        expected.insert(f);
    }
    for (const std::string& f : row.files) {
        writeText(dir + "/" + f, kOldText);
        expected.insert(f);
    }
    for (const auto& [name, text] : row.links) {
        const std::string target = absoluteIn(dir, text);
        ASSERT_EQ(symlink(target.c_str(), (dir + "/" + name).c_str()), 0) << name;
        expected.insert(name);
    }
    if (*row.receives) expected.insert(row.receives);

    const std::string written = dir + "/" + row.written;
    Scene scene = smallScene();
    ::testing::internal::CaptureStderr();
    const int result = hpsWriteBogusVRMLFile(written.c_str(), scene.get());
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, *row.receives ? 1 : 0);
    EXPECT_EQ(err, expectedComplaint(row, dir, written));
    for (const auto& [name, text] : row.links) {
        EXPECT_EQ(linkText(dir + "/" + name), absoluteIn(dir, text)) << name << " is no longer the same link";
    }
    for (const std::string& f : row.files) {
        if (f == row.receives) continue;
        EXPECT_EQ(writertest::readFile(dir + "/" + f), kOldText) << f;
    }
    if (*row.receives) {
        struct stat st;
        ASSERT_EQ(lstat((dir + "/" + row.receives).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_TRUE(startsWithHeader(dir + "/" + row.receives));
    }
    EXPECT_EQ(listing(dir), expected) << "something was made or left beside the files";
}

INSTANTIATE_TEST_SUITE_P(
    Links, WriterLinks,
    ::testing::Values(
        LinkRow{"ToAFile", {}, {"a.wrl"}, {{"l.wrl", "a.wrl"}}, "l.wrl", "a.wrl", ""},
        LinkRow{"AbsoluteToAFile", {}, {"a.wrl"}, {{"l.wrl", "$/a.wrl"}}, "l.wrl", "a.wrl", ""},
        LinkRow{"IntoAnotherFolder", {"sub"}, {"sub/a.wrl"}, {{"l.wrl", "sub/a.wrl"}}, "l.wrl", "sub/a.wrl", ""},
        LinkRow{"UpFromItsFolder", {"sub"}, {"a.wrl"}, {{"sub/l.wrl", "../a.wrl"}}, "sub/l.wrl", "a.wrl", ""},
        LinkRow{"ChainToAFile", {}, {"a.wrl"}, {{"l1.wrl", "l2.wrl"}, {"l2.wrl", "a.wrl"}}, "l1.wrl", "a.wrl", ""},
        LinkRow{"ThroughALinkedFolder", {"real"}, {"real/a.wrl"}, {{"d", "real"}}, "d/a.wrl", "real/a.wrl", ""},
        LinkRow{"DanglingMakesItsFile", {}, {}, {{"l.wrl", "new.wrl"}}, "l.wrl", "new.wrl", ""},
        LinkRow{"DanglingAbsolute", {}, {}, {{"l.wrl", "$/new.wrl"}}, "l.wrl", "new.wrl", ""},
        LinkRow{"DanglingChainIntoAFolder", {"sub"}, {},
                {{"l1.wrl", "l2.wrl"}, {"l2.wrl", "sub/l3.wrl"}, {"sub/l3.wrl", "new.wrl"}}, "l1.wrl",
                "sub/new.wrl", ""},
        LinkRow{"DanglingIntoNoFolder", {}, {}, {{"l.wrl", "missing/new.wrl"}}, "l.wrl", "", "missing/new.wrl"},
        LinkRow{"Loop", {}, {}, {{"a.wrl", "b.wrl"}, {"b.wrl", "a.wrl"}}, "a.wrl", "", "loop"},
        LinkRow{"ToItself", {}, {}, {{"a.wrl", "a.wrl"}}, "a.wrl", "", "loop"},
        LinkRow{"ToAFolder", {"sub"}, {}, {{"l.wrl", "sub"}}, "l.wrl", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The error report is written through the same links.
TEST(WriterLinks, ErrorReportMakesTheFileADanglingLinkNames) {
    const std::string dir = rowFolder("links-report");
    ASSERT_EQ(symlink("report.txt", (dir + "/l.txt").c_str()), 0);
    ::testing::internal::CaptureStderr();
    hpsReadVRMLFile((dir + "/absent.wrl").c_str());
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(hpsVRMLWriteErrorsToFile((dir + "/l.txt").c_str()), 1);
    EXPECT_EQ(linkText(dir + "/l.txt"), "report.txt");
    EXPECT_EQ(writertest::readFile(dir + "/report.txt").rfind(hpsvrml::msg::ReportTitle, 0), 0u);
    EXPECT_EQ(listing(dir), (std::set<std::string>{"l.txt", "report.txt"}));
}

// --- a writer killed midway --------------------------------------------------

// Whether this file system makes files with no name, which a killed write
// needs to leave nothing behind; without, the hidden file stays (README).
bool makesUnnamedFiles(const std::string& dir) {
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void killSelf(int) { kill(getpid(), SIGKILL); }

struct KilledRow {
    const char* name;
    bool targetExists;
    bool errorReport; // hpsVRMLWriteErrorsToFile instead of the scene writer
    rlim_t killedAt;  // bytes of the file at which the writer is killed
};

std::ostream& operator<<(std::ostream& os, const KilledRow& row) { return os << row.name; }

class WriterKilled : public ::testing::TestWithParam<KilledRow> {};

// A mesh of about 8 MB of text.
Scene largeScene() {
    Scene root(new hpsSeparator());
    hpsPolyMesh* mesh = new hpsPolyMesh();
    for (int i = 0; i < 300000; ++i) mesh->vertices.push_back(hpsPoint(i, i * 0.5, -i / 3.0));
    for (int i = 0; i + 2 < 300000; i += 3) mesh->polygons.push_back({{i, i + 1, i + 2}});
    root->addChild(mesh);
    return root;
}

// In the child: a file size limit makes the kernel signal the writer when it
// writes past `killedAt` bytes, and the signal kills it outright, as a
// SIGKILL from outside would.  Never returns.
[[noreturn]] void writeUntilKilled(const KilledRow& row, const std::string& path, hpsSeparator* scene) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    std::freopen("/dev/null", "w", stderr);
    std::signal(SIGXFSZ, killSelf);
    rlimit limit{row.killedAt, row.killedAt};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    int result;
    if (row.errorReport) {
        hpsReadVRMLFile(std::string(4000, 'x').c_str()); // a record longer than the limit
        result = hpsVRMLWriteErrorsToFile(path.c_str());
    } else {
        result = hpsWriteBogusVRMLFile(path.c_str(), scene);
    }
    _exit(result == 1 ? 0 : 1); // not killed: the row's premise failed
}

TEST_P(WriterKilled, LeavesNothingBehind) {
    const KilledRow& row = GetParam();
    const std::string dir = rowFolder(std::string("killed-") + row.name);
    if (!makesUnnamedFiles(dir)) GTEST_SKIP() << "no O_TMPFILE on this file system";
    const std::string path = dir + "/out.wrl";
    if (row.targetExists) writeText(path, kOldText);
    Scene scene = row.errorReport ? Scene() : largeScene();

    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) writeUntilKilled(row, path, scene.get());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    if (row.targetExists) {
        EXPECT_EQ(writertest::readFile(path), kOldText);
        EXPECT_EQ(listing(dir), std::set<std::string>{"out.wrl"});
    } else {
        EXPECT_EQ(listing(dir), std::set<std::string>{}) << "a partial file was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriterKilled,
    ::testing::Values(KilledRow{"NewScene", false, false, 3u << 20},
                      KilledRow{"ReplacedScene", true, false, 3u << 20},
                      KilledRow{"NewReport", false, true, 1500},
                      KilledRow{"ReplacedReport", true, true, 1500}),
    [](const auto& info) { return std::string(info.param.name); });

// --- where the file system makes no unnamed file ----------------------------

// Makes new files the hidden way, a name beside the target from the start,
// for the test's duration.
class HiddenFileWay {
public:
    HiddenFileWay() { hpsvrml::makeUnnamedFiles = false; }
    ~HiddenFileWay() { hpsvrml::makeUnnamedFiles = true; }
};

using hpstest::FileSizeLimit;

struct HiddenFileRow {
    const char* name;
    int oldMode;           // -1: no file yet
    bool throughLink;      // written through a dangling link, l.wrl -> out.wrl
    rlim_t failsPast;      // 0: the write succeeds
    mode_t mode;           // of the file after a successful write, umask 022
};

std::ostream& operator<<(std::ostream& os, const HiddenFileRow& row) { return os << row.name; }

class WriterHiddenFile : public ::testing::TestWithParam<HiddenFileRow> {};

// The hidden file keeps what the unnamed one gives: the target replaced
// whole or left as it was, its permission bits, links written through, and
// nothing beside the target after the call.
TEST_P(WriterHiddenFile, ReplacesAsTheUnnamedFileDoes) {
    const HiddenFileRow& row = GetParam();
    const std::string dir = rowFolder(std::string("hidden-") + row.name);
    const std::string path = dir + "/out.wrl";
    std::set<std::string> expected;
    if (row.oldMode >= 0) {
        writeText(path, kOldText);
        ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(row.oldMode)), 0);
    }
    if (row.oldMode >= 0 || !row.failsPast) expected.insert("out.wrl");
    if (row.throughLink) {
        ASSERT_EQ(symlink("out.wrl", (dir + "/l.wrl").c_str()), 0);
        expected.insert("l.wrl");
    }
    const std::string written = row.throughLink ? dir + "/l.wrl" : path;
    const HiddenFileWay way;
    const mode_t saved = umask(022);
    int result;
    {
        FileSizeLimit limit(row.failsPast ? row.failsPast : RLIM_INFINITY);
        ASSERT_TRUE(limit.active());
        result = hpsWriteBogusVRMLFile(written.c_str(), nullptr);
    }
    umask(saved);
    EXPECT_EQ(result, row.failsPast ? 0 : 1);
    EXPECT_EQ(listing(dir), expected);
    if (row.failsPast) {
        if (row.oldMode >= 0) {
            EXPECT_EQ(writertest::readFile(path), kOldText);
        }
        return;
    }
    EXPECT_TRUE(startsWithHeader(path));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, row.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriterHiddenFile,
    ::testing::Values(HiddenFileRow{"NewFile", -1, false, 0, 0644},
                      HiddenFileRow{"ReplacedFile", 0640, false, 0, 0640},
                      HiddenFileRow{"ThroughADanglingLink", -1, true, 0, 0644},
                      HiddenFileRow{"FailedNewFile", -1, false, 50, 0},
                      HiddenFileRow{"FailedReplacedFile", 0640, false, 50, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The way's one weakness, which the unnamed file is there to mend: a writer
// killed midway leaves its hidden file.
TEST(WriterHiddenFile, KilledWriterLeavesItsHiddenFile) {
    const std::string dir = rowFolder("hidden-killed");
    const std::string path = dir + "/out.wrl";
    Scene scene = largeScene();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        hpsvrml::makeUnnamedFiles = false;
        writeUntilKilled(KilledRow{"", false, false, 1u << 20}, path, scene.get());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::set<std::string> left = listing(dir);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->rfind(".out.wrl.", 0), 0u) << *left.begin();
}

// --- permission bits ---------------------------------------------------------

struct ModeRow {
    const char* name;
    mode_t umaskBits;
    int oldMode;  // -1: no file yet
    mode_t mode;  // what the written file has
    bool errorReport;
};

std::ostream& operator<<(std::ostream& os, const ModeRow& row) { return os << row.name; }

class WriterModes : public ::testing::TestWithParam<ModeRow> {};

// A new file gets 0666 less the umask, as a text file opened for writing
// does; a replaced one keeps its bits, whatever the umask.
TEST_P(WriterModes, FileGetsTheExpectedBits) {
    const ModeRow& row = GetParam();
    const std::string dir = rowFolder(std::string("mode-") + row.name);
    const std::string path = dir + "/out.wrl";
    if (row.oldMode >= 0) {
        writeText(path, kOldText);
        ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(row.oldMode)), 0);
    }
    const mode_t saved = umask(row.umaskBits);
    const int result = row.errorReport ? hpsVRMLWriteErrorsToFile(path.c_str())
                                       : hpsWriteBogusVRMLFile(path.c_str(), nullptr);
    umask(saved);
    ASSERT_EQ(result, 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, row.mode);
    EXPECT_NE(writertest::readFile(path), kOldText);
    EXPECT_EQ(listing(dir), std::set<std::string>{"out.wrl"});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WriterModes,
    ::testing::Values(ModeRow{"NewUnder022", 022, -1, 0644, false}, ModeRow{"NewUnder077", 077, -1, 0600, false},
                      ModeRow{"NewUnder002", 002, -1, 0664, false}, ModeRow{"NewReportUnder027", 027, -1, 0640, true},
                      ModeRow{"Kept0600", 022, 0600, 0600, false}, ModeRow{"Kept0755Under077", 077, 0755, 0755, false},
                      ModeRow{"Kept0666Under022", 022, 0666, 0666, false},
                      ModeRow{"KeptReport0604", 077, 0604, 0604, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a directory that takes no new file -----------------------------------

// Gives up the capabilities that let root past file permissions, for good:
// for a child process that must meet them as any user does.
bool dropPermissionOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    data[0].effective &= ~drop;
    data[0].permitted &= ~drop;
    data[0].inheritable &= ~drop;
    return syscall(SYS_capset, &header, data) == 0;
}

struct ReadOnlyRow {
    const char* name;
    mode_t folderMode;
    int fileMode;   // -1: no file yet
    int result;     // of the write
    bool rewritten; // the file then holds the new text
};

std::ostream& operator<<(std::ostream& os, const ReadOnlyRow& row) { return os << row.name; }

class WriterReadOnly : public ::testing::TestWithParam<ReadOnlyRow> {};

// The write runs in a child without root's override, its result the exit
// status.  A writable file in a folder that takes no new file is written in
// place; a new file there, or a read-only file anywhere, is refused and
// nothing changes.
TEST_P(WriterReadOnly, WritesInPlaceOrRefuses) {
    const ReadOnlyRow& row = GetParam();
    const std::string dir = rowFolder(std::string("readonly-") + row.name);
    const std::string path = dir + "/out.wrl";
    if (row.fileMode >= 0) {
        writeText(path, kOldText);
        ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(row.fileMode)), 0);
    }
    ASSERT_EQ(chmod(dir.c_str(), row.folderMode), 0);

    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!dropPermissionOverride()) _exit(3);
        std::freopen("/dev/null", "w", stderr);
        _exit(hpsWriteBogusVRMLFile(path.c_str(), nullptr));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(dir.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not give up the permission override";
    EXPECT_EQ(WEXITSTATUS(status), row.result);
    if (row.fileMode < 0) {
        EXPECT_EQ(listing(dir), std::set<std::string>{});
        return;
    }
    EXPECT_EQ(listing(dir), std::set<std::string>{"out.wrl"});
    if (row.rewritten) {
        EXPECT_TRUE(startsWithHeader(path));
    } else {
        EXPECT_EQ(writertest::readFile(path), kOldText);
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(row.fileMode));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, WriterReadOnly,
    ::testing::Values(ReadOnlyRow{"FileInReadOnlyFolder", 0500, 0600, 1, true},
                      ReadOnlyRow{"NewFileInReadOnlyFolder", 0500, -1, 0, false},
                      ReadOnlyRow{"ReadOnlyFile", 0700, 0400, 0, false},
                      ReadOnlyRow{"ReadOnlyFileInReadOnlyFolder", 0500, 0400, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

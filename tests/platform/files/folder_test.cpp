// The folder the services keep their files in: names stay inside, symlinks are not followed,
// reads are bounded, writes are atomic.
#include "platform/files/folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/service_testing.h"

namespace platform {
namespace {

using service_testing::TempDir;

// Exercises Folder on real temporary directories, with a second directory outside where a link
// needs a target. Files, links and FIFOs are planted directly through the file system, then read,
// written, removed or listed through Folder, and the outcome is often checked again from outside
// it. Bytes and Text convert between strings and the byte vectors that Folder takes and returns. A
// Folder must be opened before use; the flag given to Open decides whether a missing directory is
// created.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void WriteRaw(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

TEST(Folder, RefusesEveryNameThatIsNotOneComponent) {
    TempDir dir;
    std::string error;
    auto folder = Folder::Open(dir.path(), false, &error);
    ASSERT_TRUE(folder) << error;
    // The explicit length keeps the embedded NUL. Built from the literal alone, the string would
    // stop at "a", which is a plain name.
    const std::string nul("a\0b", 3);
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string("../x"), std::string("/etc/passwd"), nul, std::string(256, 'x')}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Folder::IsPlainName(name));
        EXPECT_FALSE(folder->WriteAtomic(name, Bytes("x"), &error));
        // A refused name is an Error and not Missing, so a caller can tell a bad name from a file
        // that is not there.
        EXPECT_EQ(folder->Read(name, 100).status, FolderRead::Status::Error);
        EXPECT_FALSE(folder->Remove(name, &error));
    }
    // The length limit is inclusive: 255 characters pass, while the 256 in the list above are
    // refused.
    EXPECT_TRUE(Folder::IsPlainName(std::string(255, 'x')));
    // Nothing was written anywhere, inside or above.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Folder, ReadsNeitherThroughASymlinkNorFromAFifo) {
    TempDir dir;
    TempDir outside;
    WriteRaw(outside.File("secret"), "secret");
    std::filesystem::create_symlink(outside.File("secret"), dir.File("link"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("sub"));
    std::string error;
    auto folder = Folder::Open(dir.path(), false, &error);
    ASSERT_TRUE(folder) << error;

    EXPECT_EQ(folder->Read("link", 100).status, FolderRead::Status::NotRegular);
    EXPECT_EQ(folder->Read("fifo", 100).status, FolderRead::Status::NotRegular);  // returns: no writer needed
    EXPECT_EQ(folder->Read("sub", 100).status, FolderRead::Status::NotRegular);
    EXPECT_EQ(folder->Read("none", 100).status, FolderRead::Status::Missing);
    // The directory holds a link, a FIFO and a subdirectory at this point, and none of them is
    // listed.
    EXPECT_TRUE(folder->List().empty());
}

TEST(Folder, AWriteOverASymlinkReplacesTheLinkAndLeavesItsTargetAlone) {
    TempDir dir;
    TempDir outside;
    WriteRaw(outside.File("target"), "theirs");
    std::filesystem::create_symlink(outside.File("target"), dir.File("save"));
    std::string error;
    auto folder = Folder::Open(dir.path(), false, &error);
    // Unlike Read, which refuses a link, a write succeeds over one. Writing through the link
    // instead would change the file in the outside directory.
    ASSERT_TRUE(folder->WriteAtomic("save", Bytes("ours"), &error)) << error;

    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("save")));
    EXPECT_EQ(Text(folder->Read("save", 100).bytes), "ours");
    std::ifstream target(outside.File("target"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "theirs");
}

TEST(Folder, ReadsAreBounded) {
    TempDir dir;
    WriteRaw(dir.File("big"), std::string(1001, 'b'));
    WriteRaw(dir.File("edge"), std::string(1000, 'e'));
    WriteRaw(dir.File("empty"), "");
    std::string error;
    auto folder = Folder::Open(dir.path(), false, &error);

    // The limit is the largest size accepted: 1001 bytes against 1000 is TooLarge and yields no
    // partial content, while exactly 1000 is read whole.
    const FolderRead big = folder->Read("big", 1000);
    EXPECT_EQ(big.status, FolderRead::Status::TooLarge);
    EXPECT_TRUE(big.bytes.empty());
    const FolderRead edge = folder->Read("edge", 1000);
    EXPECT_EQ(edge.status, FolderRead::Status::Ok);
    EXPECT_EQ(edge.bytes.size(), 1000u);
    const FolderRead empty = folder->Read("empty", 1000);
    // An empty file is a successful read of zero bytes, so callers must look at the status and not
    // at whether bytes is empty.
    EXPECT_EQ(empty.status, FolderRead::Status::Ok);
    EXPECT_TRUE(empty.bytes.empty());
}

TEST(Folder, AFailedWriteKeepsTheOldContentAndLeavesNoTemporary) {
    TempDir dir;
    std::string error;
    auto folder = Folder::Open(dir.path(), false, &error);
    ASSERT_TRUE(folder->WriteAtomic("state", Bytes("old"), &error));
    // A non-empty folder under the name: the rename fails, as a full or read-only disk would.
    std::filesystem::create_directories(dir.File("blocked/inner"));

    EXPECT_FALSE(folder->WriteAtomic("blocked", Bytes("new"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(folder->WriteAtomic("state", Bytes("newer"), &error));
    EXPECT_EQ(Text(folder->Read("state", 100).bytes), "newer");
    // Names are read from the directory itself because List leaves some entries out and could hide
    // a leftover. Iteration order is unspecified, hence the sort.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked", "state"}));
}

TEST(Folder, ListsRegularFilesOnly) {
    TempDir dir;
    std::string error;
    // With true, Open creates the whole missing path, parents included; the final directory must
    // come out private to the user.
    auto folder = Folder::Open(dir.File("made/on/demand"), true, &error);
    ASSERT_TRUE(folder) << error;
    struct stat st{};
    ASSERT_EQ(::stat(dir.File("made/on/demand").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_TRUE(folder->WriteAtomic("b", Bytes("2"), &error));
    ASSERT_TRUE(folder->WriteAtomic("a", Bytes("1"), &error));
    WriteRaw(dir.File("made/on/demand/.hidden"), "h");
    // The link points at "a", a regular file in the same folder, yet is left out: the entry itself
    // is judged, not what it leads to.
    std::filesystem::create_symlink("a", dir.File("made/on/demand/c"));
    // "b" was written before "a", so the expected order is by name and not by creation.
    EXPECT_EQ(folder->List(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace platform

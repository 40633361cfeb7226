// Unpacking the content a package carries as assets. SDL reads plain files the same way it
// reads assets, so a folder stands in for the package here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/app/bundled_content.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings and other bytes as they are, so contents compare exactly. A file
// that cannot be opened reads as an empty string.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps package and storage in separate temporary folders. The index, files.txt, holds the build
// stamp on its first line and then one file name per line.
class BundledContentTest : public ::testing::Test {
 protected:
  // The package: content files and their index under `package/content`.
  void Pack(const std::string& stamp, const std::vector<std::pair<std::string, std::string>>& files) {
    std::string index = stamp + "\n";
    for (const auto& [name, bytes] : files) {
      package.Write("content/" + name, bytes);
      index += name + "\n";
    }
    package.Write("content/files.txt", index);
  }
  // The package root is passed as a text prefix, hence the closing slash. An empty path means
  // failure, with the reason in `error`.
  fs::path Unpack(std::string& error) { return UnpackBundledContent(package.path().string() + "/", storage.path(), error); }

  TempDir package, storage;
  // The length is given because the bytes include a zero, at which a plain literal would be cut to
  // eight bytes.
  const std::string binary{"\x89PNG\r\n\x1a\n\0\xff", 10};
};

TEST_F(BundledContentTest, CopiesEveryListedFileOnceForEachBuild) {
  Pack("0.1.0 1 1000", {{"build.json", R"({"scenes": ["Menu"]})"}, {"pictures/logo.png", binary}});
  std::string error;
  const fs::path content = Unpack(error);
  ASSERT_EQ(content, storage.path() / "content") << error;
  EXPECT_EQ(Read(content / "build.json"), R"({"scenes": ["Menu"]})");
  EXPECT_EQ(Read(content / "pictures/logo.png"), binary);
  EXPECT_EQ(Read(content / "files.txt"), Read(package.path() / "content/files.txt"));

  // The same build starts from its unpacked copy.
  std::ofstream(content / "build.json") << "edited";
  // The edit made above works as a marker: it survives only if nothing is copied again for an
  // unchanged stamp.
  ASSERT_EQ(Unpack(error), content) << error;
  EXPECT_EQ(Read(content / "build.json"), "edited");

  // A new build replaces it whole: files it no longer lists are gone.
  package.Write("content/files.txt", "0.1.0 1 2000\nbuild.json\n");
  // Only the last number of the stamp differs, 2000 for 1000, and that is enough to count as
  // another build.
  ASSERT_EQ(Unpack(error), content) << error;
  EXPECT_EQ(Read(content / "build.json"), R"({"scenes": ["Menu"]})");
  EXPECT_FALSE(fs::exists(content / "pictures/logo.png"));
}

TEST_F(BundledContentTest, AFailedUnpackKeepsThePreviousCopy) {
  Pack("build 1", {{"build.json", "one"}});
  std::string error;
  ASSERT_FALSE(Unpack(error).empty()) << error;
  const struct {
    const char* listed;
    const char* why;
  } cases[] = {{"missing.json", "not in the package"},
               {"../outside.json", "climbs out of the content folder"},
               {"scenes/../../outside.json", "climbs out further down"},
               {"/etc/hostname", "absolute"}};
  package.Write("outside.json", "x");
  // Each index lists the good build.json before the bad entry, so the failure comes after a valid
  // file. outside.json does exist beside the content folder, so the climbing paths have a real
  // file to point at.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    package.Write("content/files.txt", std::string("build 2\nbuild.json\n") + c.listed + "\n");
    error.clear();
    EXPECT_TRUE(Unpack(error).empty());
    EXPECT_NE(error.find(c.listed), std::string::npos) << error;
    EXPECT_EQ(Read(storage.path() / "content/build.json"), "one");
    // Neither the working folder nor a file beside the content folder may remain after a failure.
    EXPECT_FALSE(fs::exists(storage.path() / "content.unpacking"));
    EXPECT_FALSE(fs::exists(storage.path() / "outside.json"));
  }
}

// The package folder is left empty here, so there is no files.txt to read.
TEST_F(BundledContentTest, APackageWithoutAnIndexIsAnError) {
  std::string error;
  EXPECT_TRUE(Unpack(error).empty());
  EXPECT_NE(error.find("no content index"), std::string::npos) << error;
}

}  // namespace
}  // namespace flipstick::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// The settings files' file system on Windows: a replacement over a file that a reader holds
// open, the lock between two handles, what a replacement would lose (a second name, an ACL of
// the file's own) written in place instead, and paths beyond ASCII.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "AtomicFile.h"
#include "PlatformFiles.h"
#include "support/TempFolder.h"
#include "win32/WideText.h"

namespace {

using namespace std::chrono_literals;
using os::platform::FactsOf;
using os::platform::FileKind;
using os::platform::LastLink;
using os::platform::LockTry;
using os::platform::OpenFile;
using os::win32::Widen;

std::string ReadThrough(const std::string& path) {
  std::string bytes;
  EXPECT_EQ(os::ReadWholeFile(path, bytes), os::FileRead::Done) << path;
  return bytes;
}

// Grants Everyone reading and writing on the file itself: an entry that no new file gets.
bool GiveAnAclEntryOfItsOwn(const std::string& path) {
  PACL old = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring wide = Widen(path);
  if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return false;
  EXPLICIT_ACCESSW entry{};
  entry.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE;
  entry.grfAccessMode = GRANT_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  wchar_t everyone[] = L"EVERYONE";
  entry.Trustee.ptstrName = everyone;
  PACL acl = nullptr;
  bool given = SetEntriesInAclW(1, &entry, old, &acl) == ERROR_SUCCESS &&
               SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
  LocalFree(acl);
  LocalFree(descriptor);
  return given;
}

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST(Win32Files, AReaderSharesTheFileWithWritersAndWithItsReplacement) {
  TempFolder folder;
  const std::string path = folder.Path("s.ini");
  WriteFile(path, "[a]\nb=1\n");
  const auto before = FactsOf(path, LastLink::Kept);

  OpenFile reader = OpenFile::ToRead(path);
  ASSERT_TRUE(reader) << "the reader's own open";
  HANDLE other = CreateFileW(Widen(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE) << "the reader kept a writer or a deletion out";
  CloseHandle(other);
  // Windows lets a rename replace a file whose every handle shares deletion; wine refuses to
  // replace a file that is open at all.
  if (UnderWine()) GTEST_SKIP() << "wine does not replace a file that is open";
  ASSERT_TRUE(os::ReplaceFileAtomically(path, "[a]\nb=2\n")) << "the replacement while a reader holds the file";
  EXPECT_EQ(ReadThrough(path), "[a]\nb=2\n");
  EXPECT_FALSE(os::platform::SameFile(before, FactsOf(path, LastLink::Kept))) << "not replaced but written in place";
  std::string old;
  EXPECT_TRUE(reader.ReadAll(os::kLargestSettingsFile, old));
  EXPECT_EQ(old, "[a]\nb=1\n") << "the reader's handle still reads the file it opened";
  reader.Close();
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"}) << "a temporary file or a journal was left";
}

TEST(Win32Files, AFileIsReplacedWholeAndLeavesNothingBeside) {
  TempFolder folder;
  const std::string path = folder.Path("s.ini");
  WriteFile(path, "[a]\nb=1\n");
  const auto before = FactsOf(path, LastLink::Kept);
  ASSERT_TRUE(os::ReplaceFileAtomically(path, "[a]\nb=2\n"));
  EXPECT_EQ(ReadThrough(path), "[a]\nb=2\n");
  EXPECT_FALSE(os::platform::SameFile(before, FactsOf(path, LastLink::Kept))) << "not replaced but written in place";
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"}) << "a temporary file or a journal was left";
}

TEST(Win32Files, AMoveOverAFileHeldWithoutSharedDeletionWaitsAMomentForIt) {
  TempFolder folder;
  const std::string path = folder.Path("s.ini");
  WriteFile(path, "old");
  WriteFile(folder.Path("new"), "new");
  HANDLE held = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    std::this_thread::sleep_for(30ms);
    CloseHandle(held);
  });
  const bool moved = os::platform::MoveOver(folder.Path("new"), path);
  release.join();
  EXPECT_TRUE(moved) << "the move gave up before the other handle let go";
  EXPECT_EQ(ReadFile(path), "new");

  HANDLE kept = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(kept, INVALID_HANDLE_VALUE);
  WriteFile(folder.Path("newer"), "newer");
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(os::platform::MoveOver(folder.Path("newer"), path)) << "a file held without shared deletion was replaced";
  EXPECT_LT(std::chrono::steady_clock::now() - began, 10s) << "the retries went on";
  CloseHandle(kept);
  EXPECT_EQ(ReadFile(path), "new");
}

TEST(Win32Files, TheLockOfOneHandleKeepsAnotherOutUntilItIsClosed) {
  TempFolder folder;
  const std::string path = folder.Path("s.ini.lock");
  OpenFile first = OpenFile::ToLock(path);
  OpenFile second = OpenFile::ToLock(path);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(FactsOf(path, LastLink::Kept).kind, FileKind::Regular) << "the lock file was not made";
  EXPECT_EQ(first.TryLock(), LockTry::Locked);
  EXPECT_EQ(second.TryLock(), LockTry::Busy);
  first.Close();
  EXPECT_EQ(second.TryLock(), LockTry::Locked) << "the lock outlived its handle";
}

TEST(Win32Files, AFileWithASecondNameIsWrittenInPlaceAndBothNamesShowIt) {
  TempFolder folder;
  const std::string path = folder.Path("s.ini");
  const std::string other = folder.Path("other.ini");
  WriteFile(path, "[a]\nb=1\n");
  ASSERT_TRUE(CreateHardLinkW(Widen(other).c_str(), Widen(path).c_str(), nullptr));
  const auto before = FactsOf(path, LastLink::Kept);
  EXPECT_EQ(before.links, 2u);

  ASSERT_TRUE(os::ReplaceFileAtomically(path, "[a]\nb=2\n"));
  EXPECT_EQ(ReadFile(other), "[a]\nb=2\n") << "the other name lost the file";
  const auto after = FactsOf(path, LastLink::Kept);
  EXPECT_TRUE(os::platform::SameFile(before, after));
  EXPECT_EQ(after.links, 2u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"other.ini", "s.ini"})) << "the journal was left";
}

TEST(Win32Files, AFileWithAnAclEntryOfItsOwnIsWrittenInPlaceAndKeepsIt) {
  TempFolder folder;
  const std::string path = folder.Path("s.ini");
  WriteFile(path, "[a]\nb=1\n");
  const OpenFile replacement = OpenFile::CreateNew(folder.Path("replacement"));
  ASSERT_TRUE(replacement);
  EXPECT_FALSE(os::platform::ReplacingLosesAttributes(path, replacement)) << "a file with a new file's ACL";
  ASSERT_TRUE(GiveAnAclEntryOfItsOwn(path)) << "no ACL could be set here";
  EXPECT_TRUE(os::platform::ReplacingLosesAttributes(path, replacement));
  const auto before = FactsOf(path, LastLink::Kept);

  ASSERT_TRUE(os::ReplaceFileAtomically(path, "[a]\nb=2\n"));
  EXPECT_EQ(ReadThrough(path), "[a]\nb=2\n");
  EXPECT_TRUE(os::platform::SameFile(before, FactsOf(path, LastLink::Kept))) << "replaced, and the ACL with it";
  EXPECT_TRUE(os::platform::ReplacingLosesAttributes(path, replacement)) << "the entry is gone";
}

TEST(Win32Files, PathsBeyondAsciiAreWrittenReadAndListed) {
  TempFolder folder;
  const std::string name = "Einstellungen \xC3\xBC\xE2\x98\x83 \xE6\x97\xA5\xE6\x9C\xAC";  // ü, a snowman, 日本
  const std::string inner = folder.Path(name);
  ASSERT_TRUE(CreateDirectoryW(Widen(inner).c_str(), nullptr));
  const std::string path = inner + "\\p\xC3\xA9ndulix.ini";

  ASSERT_TRUE(os::ReplaceFileAtomically(path, "[a]\nb=1\n"));
  ASSERT_TRUE(os::ReplaceFileAtomically(path, "[a]\nb=2\n"));
  EXPECT_EQ(ReadThrough(path), "[a]\nb=2\n");
  EXPECT_EQ(FactsOf(path, LastLink::Kept).kind, FileKind::Regular);
  EXPECT_EQ(os::platform::NamesIn(inner), std::vector<std::string>{"p\xC3\xA9ndulix.ini"});
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Widen(path)))) << "not the name the system shows";
}

TEST(Win32Files, WhatIsThereIsToldApart) {
  TempFolder folder;
  WriteFile(folder.Path("file"), "12345");
  EXPECT_EQ(FactsOf(folder.Path("missing"), LastLink::Kept).kind, FileKind::Missing);
  EXPECT_EQ(FactsOf(folder.Path("missing\\deeper"), LastLink::Kept).kind, FileKind::Missing);
  EXPECT_EQ(FactsOf(folder.Path(), LastLink::Followed).kind, FileKind::Folder);
  const auto file = FactsOf(folder.Path("file"), LastLink::Kept);
  EXPECT_EQ(file.kind, FileKind::Regular);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.owner, os::platform::CallingUser()) << "a new file is its maker's";
  EXPECT_EQ(OpenFile::ToRead(folder.Path()).Failure(), os::platform::OpenFailure::Other) << "a folder opened as a file";
  EXPECT_EQ(OpenFile::CreateNew(folder.Path("file")).Failure(), os::platform::OpenFailure::Exists);
  EXPECT_EQ(os::platform::Remove(folder.Path("file")), os::platform::Removal::Removed);
  EXPECT_EQ(os::platform::Remove(folder.Path("file")), os::platform::Removal::Missing);
}

TEST(Win32Files, AReadOnlyFileIsNeitherReplacedNorWritten) {
  TempFolder folder;
  const std::string path = folder.Path("s.ini");
  WriteFile(path, "[a]\nb=1\n");
  ASSERT_TRUE(SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(os::platform::IsReadOnly(path, FactsOf(path, LastLink::Kept)));
  EXPECT_FALSE(os::ReplaceFileAtomically(path, "[a]\nb=2\n"));
  EXPECT_EQ(ReadFile(path), "[a]\nb=1\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
  SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Files, AHiddenFileStaysHiddenWhenReplaced) {
  TempFolder folder;
  const std::string path = folder.Path("s.ini");
  WriteFile(path, "[a]\nb=1\n");
  ASSERT_TRUE(SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(os::ReplaceFileAtomically(path, "[a]\nb=2\n"));
  EXPECT_EQ(ReadFile(path), "[a]\nb=2\n");
  EXPECT_TRUE(GetFileAttributesW(Widen(path).c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace

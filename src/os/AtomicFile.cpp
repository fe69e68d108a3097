// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"

#include "FollowedPath.h"
#include "Journal.h"
#include "PlatformFiles.h"
#include "TemporaryFiles.h"
#include "os/Paths.h"

namespace os {
namespace {

using platform::FileFacts;
using platform::FileKind;
using platform::LastLink;
using platform::OpenFile;

// Content and its closing line; a larger file is nobody's journal.
constexpr std::size_t kLargestJournal = kLargestSettingsFile + 128;

std::string JournalOf(const std::string& resolvedPath) { return resolvedPath + ".journal"; }

bool IsRegularOfAtMost(const FileFacts& facts, std::size_t largest) {
  return facts.kind == FileKind::Regular && facts.size <= largest;
}

// A regular file of at most `largest` bytes at `path`, which holds no link: looked at before it
// is opened (a FIFO or a device may block the open, or never end) and again once open, in case
// it was swapped meanwhile. `opened` gets its facts.
FileRead ReadRegularFile(const std::string& path, std::size_t largest, std::string& bytes, FileFacts& opened) {
  bytes.clear();
  const FileFacts before = platform::FactsOf(path, LastLink::Kept);
  if (before.kind == FileKind::Missing) return FileRead::Missing;
  if (!IsRegularOfAtMost(before, largest)) return FileRead::Failed;
  OpenFile file = OpenFile::ToRead(path);
  if (!file) return file.Failure() == platform::OpenFailure::Missing ? FileRead::Missing : FileRead::Failed;
  opened = file.Facts();
  const bool done = IsRegularOfAtMost(opened, largest) && platform::SameFile(before, opened) && file.ReadAll(largest, bytes);
  if (!done) bytes.clear();
  return done ? FileRead::Done : FileRead::Failed;
}

// The content of the journal beside the file, when it is a write's own complete record: a
// regular file, not reached through a link, made by the file's owner or by the reader (who then
// reads back only what they wrote). Anything else there is no journal, and is passed over.
std::optional<std::string> TrustedJournal(const std::string& resolvedPath, const FileFacts& file) {
  std::string record;
  FileFacts journal;
  if (ReadRegularFile(JournalOf(resolvedPath), kLargestJournal, record, journal) != FileRead::Done) return std::nullopt;
  if (journal.owner != file.owner && journal.owner != platform::CallingUser()) return std::nullopt;
  return JournalContent(record);
}

bool Discard(const std::string& temporaryPath) {
  platform::Remove(temporaryPath);
  return false;
}

bool RenameOver(const std::string& path, const std::string& temporaryPath) {
  if (!platform::MoveOver(temporaryPath, path)) return Discard(temporaryPath);
  // A journal of an earlier write in place, cut short, is older than this content now: readers
  // must not take it any more.
  const bool journalGone = platform::Remove(JournalOf(path)) != platform::Removal::Failed;
  platform::MakeNamesDurable(FolderOf(path));
  return journalGone;
}

// `temporaryPath` holds the journal of `bytes`, flushed; `facts` are the file's as it was checked.
bool WriteInPlace(const std::string& path, const FileFacts& facts, const std::string& temporaryPath,
                  std::string_view bytes) {
  const std::string journal = JournalOf(path);
  if (!platform::MoveOver(temporaryPath, journal)) return Discard(temporaryPath);
  platform::MakeNamesDurable(FolderOf(path));

  OpenFile file = OpenFile::ToWrite(path);
  const FileFacts opened = file.Facts();
  // Room first: a full disk then stops the write before the file is touched.
  const bool ready = file && platform::SameFile(facts, opened) && opened.kind == FileKind::Regular &&
                     (bytes.size() <= opened.size || file.Reserve(bytes.size()));
  if (!ready) {
    file.Close();
    return Discard(journal);
  }
  bool written = file.ReplaceContent(bytes) && file.Flush();
  if (!file.Close()) written = false;
  // Cut short, the file may be torn: the journal stays, and readers take the content from it.
  if (!written) return false;
  platform::Remove(journal);
  platform::MakeNamesDurable(FolderOf(path));
  return true;
}

}  // namespace

FileRead ReadWholeFile(const std::string& requestedPath, std::string& bytes) {
  bytes.clear();
  const auto path = FollowedPath(requestedPath);
  if (!path) return FileRead::Failed;
  FileFacts facts;
  const FileRead file = ReadRegularFile(*path, kLargestSettingsFile, bytes, facts);
  if (file != FileRead::Done) {
    // A file too large or swapped may still be one that a write in place was cut short in.
    if (file == FileRead::Missing) return file;
    facts = platform::FactsOf(*path, LastLink::Kept);
    if (facts.kind != FileKind::Regular) return file;
  }
  if (auto journal = TrustedJournal(*path, facts)) {
    bytes = std::move(*journal);
    return FileRead::Done;
  }
  return file;
}

bool ReplaceFileAtomically(const std::string& requestedPath, std::string_view bytes) {
  // Its reader would refuse it, and the settings it holds would be lost at the next start.
  if (bytes.size() > kLargestSettingsFile) return false;
  const auto followed = FollowedPath(requestedPath);
  if (!followed) return false;
  const std::string& path = *followed;
  const std::string folder = FolderOf(path);

  const FileFacts folderFacts = platform::FactsOf(folder, LastLink::Followed);
  if (folderFacts.kind != FileKind::Folder || platform::IsReadOnly(folder, folderFacts)) return false;
  const FileFacts fileFacts = platform::FactsOf(path, LastLink::Kept);
  const bool exists = fileFacts.Exists();
  if (exists && (fileFacts.kind != FileKind::Regular || platform::IsReadOnly(path, fileFacts))) return false;
  if (!platform::MayTakeName(JournalOf(path), folderFacts)) return false;

  std::string temporaryPath;
  OpenFile file = CreateTemporaryBeside(path, temporaryPath);
  if (!file) return false;
  bool written = true;
  bool inPlace = false;
  if (exists) {
    // Owner and group first, then the permissions. The replacement must be the old file's
    // equal; where it cannot be, the file is written in place, and this is its journal, the
    // owner's where the caller can make it so.
    const bool givenAway = file.GiveOwnerOf(fileFacts);
    inPlace = !givenAway || fileFacts.links > 1 || platform::ReplacingLosesAttributes(path, file);
    written = inPlace ? file.GiveOwnersAccessOf(fileFacts) : file.GiveAccessOf(fileFacts);
  } else if (platform::RunsAsAdministrator()) {
    // A first write by root (a run with sudo) leaves the new file to whoever owns its folder;
    // where it cannot, the file stays root's, which is no reason not to write it.
    file.GiveOwnerOf(folderFacts);
  }
  const std::string content = inPlace ? JournalRecord(bytes) : std::string(bytes);
  written = written && file.Write(content) && file.Flush();
  if (!file.Close()) written = false;
  if (!written) return Discard(temporaryPath);
  return inPlace ? WriteInPlace(path, fileFacts, temporaryPath, bytes) : RenameOver(path, temporaryPath);
}

}  // namespace os

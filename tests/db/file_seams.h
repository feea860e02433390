// File systems for tests of what the database activities do when the host's files misbehave
// (each passes everything to the host's own files but for the one fault it shows), and the
// databases of a machine over one of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/generation.h"
#include "db/listing.h"
#include "db/open_database.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/frontends/headless/headless.h"
#include "platform/hosts/posix/posix_files.h"
#include "platform/hosts/posix/posix_host.h"
#include "tests/support/driver.h"

namespace lv::db {

// An open file that passes every call on; a test overrides the one it needs.
class ForwardingHandle : public FileHandle {
 public:
  explicit ForwardingHandle(std::unique_ptr<FileHandle> file) : file_(std::move(file)) {}
  std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override {
    return file_->Read(offset, data, size);
  }
  void Write(std::uint64_t offset, const void* data, std::size_t size) override {
    file_->Write(offset, data, size);
  }
  std::uint64_t Size() override { return file_->Size(); }
  void Truncate(std::uint64_t size) override { file_->Truncate(size); }
  void Sync() override { file_->Sync(); }

 private:
  std::unique_ptr<FileHandle> file_;
};

// The host's own files, every call passed on; Wrap lets a test put its own handle around each
// file opened or created.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(std::shared_ptr<FileSystem> host = nullptr)
      : host_(host ? std::move(host) : std::make_shared<PosixFileSystem>()) {}
  std::unique_ptr<FileHandle> Open(const std::string& host_path, OpenMode mode) override {
    return Wrap(host_->Open(host_path, mode), host_path, mode);
  }
  std::vector<DirectoryEntry> List(const std::string& host_dir) override {
    return host_->List(host_dir);
  }
  FileStatus Status(const std::string& host_path) override { return host_->Status(host_path); }
  std::unique_ptr<FileHandle> OpenReplacement(const std::string& host_path) override {
    return Wrap(host_->OpenReplacement(host_path), host_path, OpenMode::kReplace);
  }
  void Remove(const std::string& host_path) override { host_->Remove(host_path); }

 protected:
  virtual std::unique_ptr<FileHandle> Wrap(std::unique_ptr<FileHandle> file,
                                           const std::string& /*host_path*/, OpenMode /*mode*/) {
    return file;
  }

 private:
  std::shared_ptr<FileSystem> host_;
};

// A share that may be read but not written: every opening for writing fails with error 70, as
// it does for a file of another user or on a read-only mount.
class ReadOnlyShare : public ForwardingFileSystem {
 public:
  std::unique_ptr<FileHandle> Open(const std::string& host_path, OpenMode mode) override {
    if (mode != OpenMode::kRead) {
      throw RuntimeError(kPermissionDenied, host_path + ": read-only share");
    }
    return ForwardingFileSystem::Open(host_path, mode);
  }
  std::unique_ptr<FileHandle> OpenReplacement(const std::string& host_path) override {
    throw RuntimeError(kPermissionDenied, host_path + ": read-only share");
  }
};

// A disk that fills up: writes that would take a file past `limit` bytes fail with error 61.
class FullDisk : public ForwardingFileSystem {
 public:
  explicit FullDisk(std::uint64_t limit) : limit_(limit) {}

 protected:
  std::unique_ptr<FileHandle> Wrap(std::unique_ptr<FileHandle> file, const std::string&,
                                   OpenMode) override {
    return std::make_unique<Handle>(std::move(file), limit_);
  }

 private:
  struct Handle : ForwardingHandle {
    Handle(std::unique_ptr<FileHandle> file, std::uint64_t limit)
        : ForwardingHandle(std::move(file)), limit_(limit) {}
    void Write(std::uint64_t offset, const void* data, std::size_t size) override {
      if (offset + size > limit_) throw RuntimeError(kDiskFull, "disk full");
      ForwardingHandle::Write(offset, data, size);
    }

   private:
    std::uint64_t limit_;
  };
  std::uint64_t limit_;
};

// Runs `before_write` before every write to a file: a test ends the program there (Ctrl+C, a
// signal) or looks at what the user sees at that moment.
class WatchedWrites : public ForwardingFileSystem {
 public:
  explicit WatchedWrites(std::function<void(const std::string& path)> before_write,
                         std::shared_ptr<FileSystem> host = nullptr)
      : ForwardingFileSystem(std::move(host)), before_write_(std::move(before_write)) {}

 protected:
  std::unique_ptr<FileHandle> Wrap(std::unique_ptr<FileHandle> file, const std::string& path,
                                   OpenMode) override {
    return std::make_unique<Handle>(std::move(file), path, before_write_);
  }

 private:
  struct Handle : ForwardingHandle {
    Handle(std::unique_ptr<FileHandle> file, std::string path,
           std::function<void(const std::string&)> before_write)
        : ForwardingHandle(std::move(file)),
          path_(std::move(path)),
          before_write_(std::move(before_write)) {}
    void Write(std::uint64_t offset, const void* data, std::size_t size) override {
      before_write_(path_);
      ForwardingHandle::Write(offset, data, size);
    }

   private:
    std::string path_;
    std::function<void(const std::string&)> before_write_;
  };
  std::function<void(const std::string&)> before_write_;
};

// Counts the bytes read from every file.
class CountedReads : public ForwardingFileSystem {
 public:
  std::uint64_t bytes_read = 0;

 protected:
  std::unique_ptr<FileHandle> Wrap(std::unique_ptr<FileHandle> file, const std::string&,
                                   OpenMode) override {
    return std::make_unique<Handle>(std::move(file), bytes_read);
  }

 private:
  struct Handle : ForwardingHandle {
    Handle(std::unique_ptr<FileHandle> file, std::uint64_t& count)
        : ForwardingHandle(std::move(file)), count_(count) {}
    std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override {
      const std::size_t n = ForwardingHandle::Read(offset, data, size);
      count_ += n;
      return n;
    }

   private:
    std::uint64_t& count_;
  };
};

// The database activities of one machine, with a handler that records the errors it is given;
// its files are the host's own or a test's file system.
struct DbRig : test::ActivityRig {
  DbRig(const test::TempDir& dir, const std::string& keys, const std::string& data_path = "",
        std::shared_ptr<FileSystem> files = nullptr)
      : ActivityRig(keys, dir.path(), {.files = std::move(files)}) {
    rig.settings.DataPath = data_path;
    rig.machine.handlers().Push([this](const RuntimeError& error) { errors.push_back(error); });
  }
  // Runs an operation of the activity it belongs to.
  template <typename Activity>
  bool Run(void (Activity::*operation)()) {
    return RunOn(std::get<Activity&>(std::tie(generator, listing)), operation);
  }

  CurrentDatabaseState database;
  DataSetGenerator generator{rig.machine, rig.toolkit, rig.settings, database};
  DatabaseListing listing{rig.machine, rig.toolkit, rig.settings, database};
  std::vector<RuntimeError> errors;
};

}  // namespace lv::db

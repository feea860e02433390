// The database the user works on: the one state that the activities share. The selection
// opens it, the listing reads it, a generated database takes its name, the menu shows it on its
// status line and a module switch hands its name over to the next program.
#pragma once

#include <string>
#include <utility>

#include "db/dbf_format.h"

namespace lv::db {

inline constexpr int kDatabaseChannel = 1;  // the open database, as a block file

// Invariant: while nothing is open the description is empty; the name stays, as the default
// answer of the next selection and the name a module switch hands over.
class CurrentDatabaseState {
 public:
  // With path and extension as the selection stores it, or the generated name without
  // extension; "" before the user named any.
  const std::string& Name() const { return name_; }
  bool IsOpen() const { return open_; }
  // The open database's description (empty while nothing is open).
  const FieldTable& Fields() const { return fields_; }
  const DatabaseInfo& Info() const { return info_; }

  // The user chose this database to open; nothing is open until Opened.
  void Chosen(std::string name) {
    name_ = std::move(name);
    Closed();
  }
  // The chosen database is open on kDatabaseChannel, with this description.
  void Opened(DatabaseInfo info, FieldTable fields) {
    open_ = true;
    info_ = info;
    fields_ = std::move(fields);
  }
  // A generated database takes the name; nothing is open (its writing closes every file).
  void NamedByGeneration(std::string name) { Chosen(std::move(name)); }
  // Nothing is open.
  void Closed() {
    open_ = false;
    info_ = DatabaseInfo{};
    fields_.clear();
  }

  // Completes the open description's record layout (each field's start, the record length),
  // as the listing needs it.
  void CompleteRecordLayout() { CompleteLayout(info_, fields_); }

 private:
  std::string name_;
  bool open_ = false;
  DatabaseInfo info_;
  FieldTable fields_;
};

}  // namespace lv::db

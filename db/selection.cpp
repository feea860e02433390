// Choosing a database, opening it and reading its header.
#include <string>

#include "db/databases.h"
#include "platform/dos_text.h"
#include "platform/errors.h"

namespace lv::db {

namespace {

bool HasFolderPart(const std::string& name) {
  // "/" separates folders on this host just as "\" does.
  return name.find_first_of(":\\/") != std::string::npos;
}

}  // namespace

std::string CompleteDatabaseName(const std::string& answer, const std::string& data_path) {
  std::string name = answer;
  if (name.find('.') == std::string::npos) name += ".dbf";
  if (!HasFolderPart(name)) name = data_path + name;
  return name;
}

void Databases::SelectDatabase() {
  const ui::ColourScheme& colours = toolkit_.colours();
  machine_.CloseAll();
  toolkit_.ResetScreen();

  toolkit_.SetPair(colours.WindowPair);
  machine_.MoveCursor(1, 1);
  machine_.Write(dos_text::FitTo("DATA:Creation, Entry, Edit", 78));
  toolkit_.SetPair(colours.ScreenPair);
  machine_.WriteLine();

  machine_.WriteLine();
  machine_.WriteLine("Database files " + settings_.DataPath + "*.DBF");
  machine_.WriteLine();
  const bool listed =
      !machine_.Attempt(kRefListFiles, [&] { machine_.ListFiles(settings_.DataPath + "*.DBF"); });
  if (listed) {
    machine_.WriteLine();
  } else {
    machine_.WriteLine();
    machine_.WriteLine("No .DBF files found in directory...");
    machine_.WriteLine();
  }

  for (;;) {
    machine_.WriteLine();
    machine_.Write("Enter database to use (.DBF):");
    if (!CurrentDatabase.Name.empty()) {
      toolkit_.SetPair(colours.WindowPair);
      machine_.Write("(" + CurrentDatabase.Name + "):");
      toolkit_.SetPair(colours.ScreenPair);
    }
    std::string answer = machine_.ReadLine();
    if (answer.empty()) answer = CurrentDatabase.Name;
    if (!answer.empty()) {
      CurrentDatabase.Name = CompleteDatabaseName(answer, settings_.DataPath);
      OpenDatabase();
      return;
    }

    machine_.WriteLine();
    machine_.WriteLine("No database specified...");
    machine_.WriteLine("Choose (C)ontinue with no database open");
    machine_.WriteLine("or     (E)nd the program");
    machine_.WriteLine();
    machine_.Write("Enter letter of choice:");
    const std::string choice = machine_.ReadLine();
    if (choice == "C" || choice == "c") {
      NoDatabase();
      return;
    }
    if (choice == "E" || choice == "e") machine_.EndProgram();
    machine_.PlayTune("MFO1A32");
  }
}

void Databases::NoDatabase() {
  CurrentDatabase.IsOpen = 0;
  Info = DatabaseInfo{};
  Fields.clear();
}

void Databases::DatabaseNotFound() {
  machine_.WriteLine("No dBASE III file found named:" + CurrentDatabase.Name);
  machine_.PlayTune("mfp1p1p1");  // three rests: the message stays readable for a moment
  NoDatabase();
}

void Databases::OpenDatabase() {
  machine_.Close(kDatabaseChannel);

  // Only a regular file can be a database. The test looks at what the name names without
  // opening it: a FIFO would wait for a writer, a device or a huge file would be read for ever.
  bool exists = false;
  machine_.Attempt(kRefProbe, [&] {
    exists = machine_.StatusOf(CurrentDatabase.Name).kind == FileStatus::Kind::kFile;
  });
  if (!exists) {
    DatabaseNotFound();
    return;
  }

  bool accepted = false;
  const bool read = machine_.Step(kRefOpen, [&] {
    machine_.OpenBlockRead(kDatabaseChannel, CurrentDatabase.Name);
    CurrentDatabase.IsOpen = 1;
    toolkit_.ResetScreen();
    toolkit_.SetPair(toolkit_.colours().WindowPair);
    machine_.MoveCursor(1, 1);
    machine_.Write(dos_text::FitTo("Reading file..." + CurrentDatabase.Name, 78));
    toolkit_.SetPair(toolkit_.colours().ScreenPair);
    machine_.WriteLine();
    std::optional<HeaderReading> reading = ReadDatabaseHeader(machine_.Blocks(kDatabaseChannel));
    if (reading) {
      Info = reading->info;
      Fields = std::move(reading->fields);
      accepted = true;
    }
  });
  if (read && accepted) return;

  // Not a database (or it could not be read): nothing stays open.
  machine_.Attempt(kRefCloseUnread, [&] { machine_.Close(kDatabaseChannel); });
  if (read) {
    DatabaseNotFound();
  } else {
    NoDatabase();
  }
}

void Databases::ShowDatabaseSummary() {
  toolkit_.SetPair(toolkit_.colours().WindowPair);
  machine_.MoveCursor(1, 1);
  machine_.Write(dos_text::FitTo(CurrentDatabase.Name, 79));
  machine_.MoveCursor(1, 27);
  machine_.Write("RECORDS=");
  machine_.WriteNumber(static_cast<long long>(Info.RecordCount));
  machine_.MoveCursor(1, 53);
  machine_.Write("FIELDS=");
  machine_.WriteNumber(static_cast<long long>(Info.FieldCount));
  toolkit_.SetPair(toolkit_.colours().ScreenPair);
  CompleteLayout(Info, Fields);
}

}  // namespace lv::db

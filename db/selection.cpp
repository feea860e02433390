// Choosing a database, opening it and reading its header.
#include "db/listing.h"

#include <string>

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

void DatabaseListing::SelectDatabase() {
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
    if (!database_.Name().empty()) {
      toolkit_.SetPair(colours.WindowPair);
      machine_.Write("(" + database_.Name() + "):");
      toolkit_.SetPair(colours.ScreenPair);
    }
    std::string answer = machine_.ReadLine();
    if (answer.empty()) answer = database_.Name();
    if (!answer.empty()) {
      database_.Chosen(CompleteDatabaseName(answer, settings_.DataPath));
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

void DatabaseListing::NoDatabase() { database_.Closed(); }

void DatabaseListing::DatabaseNotFound() {
  machine_.WriteLine("No dBASE III file found named:" + database_.Name());
  machine_.PlayTune("mfp1p1p1");  // three rests: the message stays readable for a moment
  NoDatabase();
}

// A table this program cannot read says why, where a file that is no table gets the not-found
// message: the file is there, and the user should know what is wrong with it. The row above
// names it; the reason fits the row.
void DatabaseListing::TableUnreadable(const std::string& why) {
  machine_.WriteLine("Table cannot be read: " + why + ".");
  machine_.PlayTune("mfp1p1p1");
  NoDatabase();
}

void DatabaseListing::OpenDatabase() {
  machine_.Close(kDatabaseChannel);

  // Only a regular file can be a database. The test looks at what the name names without
  // opening it: a FIFO would wait for a writer, a device or a huge file would be read for ever.
  bool exists = false;
  machine_.Attempt(kRefProbe, [&] {
    exists = machine_.StatusOf(database_.Name()).kind == FileStatus::Kind::kFile;
  });
  if (!exists) {
    DatabaseNotFound();
    return;
  }

  bool accepted = false;
  std::string why;  // a table that cannot be read: the reason
  const bool read = machine_.Step(kRefOpen, [&] {
    machine_.OpenBlockRead(kDatabaseChannel, database_.Name());
    toolkit_.ResetScreen();
    toolkit_.SetPair(toolkit_.colours().WindowPair);
    machine_.MoveCursor(1, 1);
    machine_.Write(dos_text::FitTo("Reading file..." + database_.Name(), 78));
    toolkit_.SetPair(toolkit_.colours().ScreenPair);
    machine_.WriteLine();
    std::optional<HeaderReading> reading =
        ReadDatabaseHeader(machine_.Blocks(kDatabaseChannel), &why);
    if (reading) {
      database_.Opened(reading->info, std::move(reading->fields));
      accepted = true;
    }
  });
  if (read && accepted) return;

  // Not a database (or it could not be read): nothing stays open.
  machine_.Attempt(kRefCloseUnread, [&] { machine_.Close(kDatabaseChannel); });
  if (read && !why.empty()) {
    TableUnreadable(why);
  } else if (read) {
    DatabaseNotFound();
  } else {
    NoDatabase();
  }
}

void DatabaseListing::ShowDatabaseSummary() {
  toolkit_.SetPair(toolkit_.colours().WindowPair);
  machine_.MoveCursor(1, 1);
  machine_.Write(dos_text::FitTo(database_.Name(), 79));
  machine_.MoveCursor(1, 27);
  machine_.Write("RECORDS=");
  machine_.WriteNumber(static_cast<long long>(database_.Info().RecordCount));
  machine_.MoveCursor(1, 53);
  machine_.Write("FIELDS=");
  machine_.WriteNumber(static_cast<long long>(database_.Info().FieldCount));
  toolkit_.SetPair(toolkit_.colours().ScreenPair);
  database_.CompleteRecordLayout();
}

}  // namespace lv::db

// Generating a data set: up to ten random variables and up to 5000 records, written as a new
// database.
#include "db/generation.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "platform/numbers.h"
#include "sim/variates.h"

namespace lv::db {

namespace {

inline constexpr int kMaxVariables = 10;
inline constexpr float kMaxSampleSize = 5000;
inline constexpr int kFieldWidth = 10;
inline constexpr int kFieldDecimals = 2;

enum Distribution : int { kNormal = 1, kUniform = 2, kExponential = 3 };

struct VariableSpec {
  int DistributionKind = kNormal;
  float P1 = 0;  // normal: mean; uniform: minimum
  float P2 = 0;  // normal: standard deviation; uniform: maximum
};

// Each question gives its answer, or nothing when the user cancelled it (Esc, an empty answer):
// the activity then ends without writing anything.

// 1. How many variables: 1 to 10, asked again (from a fresh screen) until it is.
std::optional<int> AskVariableCount(ui::Toolkit& toolkit) {
  for (;;) {
    toolkit.ResetScreen();
    ui::InputArgs args{.WinTitle = "",
                       .WinPrompt = "How many variables to create (enter 1 to 10)",
                       .FieldWidth = 10};
    const ui::InputOutcome answer = toolkit.InputWindow(args);
    if (answer.InputResult.empty()) return std::nullopt;
    const double count = RoundHalfEven(ReadNumber(answer.InputResult));
    if (count < 1 || count > kMaxVariables) continue;
    toolkit.ClearArea();
    return static_cast<int>(count);
  }
}

// 2a. The distribution of variable v, from the pick list.
std::optional<int> AskDistribution(ui::Toolkit& toolkit, int v) {
  ui::PickListArgs list{.Items = sim::kDistributionNames,
                        .WinRows = 6,
                        .WinTop = 7,
                        .WinWidth = 45,
                        .WinLeft = 16,
                        .ListTitle = "For variable number " + NumberText(v) + " Choose PDF to Use",
                        .ListFooter = "",
                        .PlainBar = false,
                        .LetterSelect = true,
                        .CursorRow = 1};
  const ui::PickListResult chosen = toolkit.PickList(list);
  toolkit.ClearArea();
  if (chosen.ResultCode == ui::PickResult::kEsc) return std::nullopt;
  return chosen.CursorRow;
}

// Whether the values of a normal or uniform variable with these parameters are all numbers a
// field can hold: parameters that overflow single precision would give infinities or NaN.
bool UsableParameters(const VariableSpec& spec) {
  return spec.DistributionKind == kNormal ? sim::NormalVariateStaysFinite(spec.P1, spec.P2)
                                          : sim::UniformVariateStaysFinite(spec.P1, spec.P2);
}

// 2b. The two parameters of a normal or uniform variable, "P1,P2": an answer without a comma,
// or with parameters whose values would overflow, is met with a try-again window that says
// which, and asked again.
std::optional<VariableSpec> AskParameters(ui::Toolkit& toolkit, int v, int kind) {
  const bool normal = kind == kNormal;
  for (;;) {
    ui::InputArgs args{
        .WinTitle = "Variable Number " + NumberText(v) + ", Describe numbers to Generate...",
        .WinPrompt = normal ? "Enter Mean, S.D. for Normal variate (ie 10,2.2)"
                            : "Enter Minimum, Maximum for Uniform variate (ie. 0,1)",
        .FieldWidth = 13};
    const ui::InputOutcome answer = toolkit.InputWindow(args);
    if (answer.InputResult.empty()) return std::nullopt;
    const std::size_t comma = answer.InputResult.find(',');
    std::string refusal =
        normal ? "Try again, enter mean, comma, s.d." : "Try again, enter min, comma, max.";
    if (comma != std::string::npos) {
      const VariableSpec spec{
          .DistributionKind = kind,
          .P1 = static_cast<float>(ReadNumber(answer.InputResult)),
          .P2 = static_cast<float>(ReadNumber(answer.InputResult.substr(comma + 1)))};
      if (UsableParameters(spec)) return spec;
      refusal = "Try again, the values are too large for the fields.";
    }
    toolkit.ClearArea();
    toolkit.MessageWindow("", refusal);
    toolkit.ClearArea();
  }
}

// 2. The distribution and parameters of each variable.
std::optional<std::vector<VariableSpec>> AskVariables(ui::Toolkit& toolkit, int count) {
  std::vector<VariableSpec> specs;
  for (int v = 1; v <= count; ++v) {
    const std::optional<int> kind = AskDistribution(toolkit, v);
    if (!kind) return std::nullopt;
    if (*kind != kNormal && *kind != kUniform) {
      specs.push_back(VariableSpec{.DistributionKind = *kind});
      continue;
    }
    const std::optional<VariableSpec> spec = AskParameters(toolkit, v, *kind);
    if (!spec) return std::nullopt;
    specs.push_back(*spec);
  }
  return specs;
}

// 3. The number of records: the sample size rounded, at most 5000; 0, a negative number or text
// that is no number asks again.
std::optional<std::uint16_t> AskRecordCount(ui::Toolkit& toolkit) {
  for (;;) {
    toolkit.ClearArea();
    ui::InputArgs args{
        .WinTitle = "", .WinPrompt = "Enter sample size to generate", .FieldWidth = 4};
    const ui::InputOutcome answer = toolkit.InputWindow(args);
    if (answer.InputResult.empty()) return std::nullopt;
    const auto sample_size = static_cast<float>(ReadNumber(answer.InputResult));
    if (!(sample_size > 0)) continue;
    return static_cast<std::uint16_t>(RoundHalfEven(std::min(sample_size, kMaxSampleSize)));
  }
}

// 4. The database's name, without extension (see GeneratedDatabaseName).
std::optional<std::string> AskDatabaseName(ui::Toolkit& toolkit, const std::string& data_path) {
  ui::InputArgs args{.WinTitle = "", .WinPrompt = "Enter database name (.DBF)", .FieldWidth = 12};
  const ui::InputOutcome answer = toolkit.InputWindow(args);
  if (answer.InputResult.empty()) return std::nullopt;
  return GeneratedDatabaseName(answer.InputResult, data_path);
}

// One numeric field per variable: FIELD1 .. FIELDn.
FieldTable GeneratedFields(std::size_t count) {
  FieldTable fields;
  for (std::size_t v = 1; v <= count; ++v) {
    fields.push_back(FieldInfo{.Name = "FIELD" + Digits(static_cast<long long>(v)),
                               .Type = "N",
                               .Width = kFieldWidth,
                               .Decimals = kFieldDecimals});
  }
  return fields;
}

// The next value of a variable, rounded to the field's decimals.
float DrawValue(Machine& machine, const VariableSpec& spec) {
  float value = 0;
  switch (spec.DistributionKind) {
    case kNormal:
      value = sim::NormalVariate(machine, spec.P1, spec.P2);
      break;
    case kUniform:
      value = sim::UniformVariate(machine, spec.P1, spec.P2);
      break;
    default:
      value = sim::ExponentialVariate(machine);
      break;
  }
  return sim::RoundToDecimals(value, kFieldDecimals);
}

// 5-7. Writes the database `name`.dbf: header, the records drawn record by record (within a
// record in variable order), the record count, and closes it. The new file replaces a file of
// the same name only once complete, so an interruption while it is made or a full disk leaves
// the earlier file as it was. The message window says what is happening, on the screen before
// the first record is drawn.
void WriteDataSet(Machine& machine, ui::Toolkit& toolkit, const std::string& name,
                  const std::vector<VariableSpec>& specs, std::uint16_t records) {
  // Every file is closed first, so no database stays open whatever happens next.
  machine.CloseAll();
  machine.OpenBlockReplacement(kDatabaseChannel, name + ".dbf");
  BlockFile& file = machine.Blocks(kDatabaseChannel);
  const DatabaseInfo layout =
      WriteDatabaseHeader(file, GeneratedFields(specs.size()), 0, machine.LocalTime());
  // A notice too wide for the screen is an error the report shows; the data set is written
  // all the same, as every step goes on after a reported error.
  machine.Step(kRefWriteDataSet, [&] {
    toolkit.ShowMessage("", "Generating Database... " + name);
    machine.Present();
  });

  std::string record(static_cast<std::size_t>(layout.RecordLength), ' ');
  for (int r = 1; r <= records; ++r) {
    for (std::size_t v = 0; v < specs.size(); ++v) {
      PutFieldText(DrawValue(machine, specs[v]), kFieldWidth,
                   record.data() + 1 + v * static_cast<std::size_t>(kFieldWidth));
    }
    WriteRecordText(file, layout, r, record);
  }
  PatchRecordCount(file, records);
  machine.CloseAll();
}

}  // namespace

std::string GeneratedDatabaseName(const std::string& answer, const std::string& data_path) {
  std::string name = answer;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  name = dos_text::AsciiUpper(name);
  if (name.find(':') == std::string::npos) name = data_path + name;
  // The extension is cut from the last part of the name only, so that a "." in a folder name
  // (a data folder such as "../data/") stays.
  const std::size_t last_part = name.find_last_of(":\\/");
  const std::size_t dot = name.find('.', last_part == std::string::npos ? 0 : last_part + 1);
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void DataSetGenerator::GenerateDataSets() {
  const std::optional<int> count = AskVariableCount(toolkit_);
  if (!count) return;
  const std::optional<std::vector<VariableSpec>> specs = AskVariables(toolkit_, *count);
  if (!specs) return;
  const std::optional<std::uint16_t> records = AskRecordCount(toolkit_);
  if (!records) return;
  const std::optional<std::string> name = AskDatabaseName(toolkit_, settings_.DataPath);
  if (!name) return;
  database_.NamedByGeneration(*name);

  // From here on nothing is asked. Whatever happens, no database is open afterwards.
  machine_.ClearScreen();
  const bool written = machine_.Step(
      kRefWriteDataSet, [&] { WriteDataSet(machine_, toolkit_, *name, *specs, *records); });
  if (!written) {
    // Reported once, by the step that failed; what was written of the new file goes (the
    // step's first CloseAll closed every other channel, also when it failed).
    machine_.Discard(kDatabaseChannel);
    return;
  }

  toolkit_.MessageWindow(
      "", "Database contains" + NumberText(static_cast<int>(*records)) + " records.");
}

}  // namespace lv::db

// Generating a data set: up to ten random variables and up to 5000 records, written as a new
// database.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "db/databases.h"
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

}  // namespace

std::string GeneratedDatabaseName(const std::string& answer, const std::string& data_path) {
  std::string name = answer;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (name.find(':') == std::string::npos) name = data_path + name;
  // The extension is cut from the last part of the name only, so that a "." in a folder name
  // (a data folder such as "../data/") stays.
  const std::size_t last_part = name.find_last_of(":\\/");
  const std::size_t dot = name.find('.', last_part == std::string::npos ? 0 : last_part + 1);
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void Databases::GenerateDataSets() {
  // 1. How many variables.
  int count = 0;
  for (;;) {
    toolkit_.ResetScreen();
    ui::InputArgs args{.WinTitle = "",
                       .WinPrompt = "How many variables to create (enter 1 to 10)",
                       .FieldWidth = 10};
    const ui::InputOutcome answer = toolkit_.InputWindow(args);
    if (answer.InputResult.empty()) return;
    const double v = RoundHalfEven(ReadNumber(answer.InputResult));
    if (v < 1 || v > kMaxVariables) continue;
    count = static_cast<int>(v);
    break;
  }
  toolkit_.ClearArea();

  // 2. The distribution of each variable and its parameters.
  std::array<VariableSpec, kMaxVariables> specs{};
  for (int v = 1; v <= count; ++v) {
    VariableSpec& spec = specs[v - 1];
    ui::PickListArgs list{
        .Items = {"Normal Distribution", "Uniform Distribuion", "Exponential Distribution"},
        .WinRows = 6,
        .WinTop = 7,
        .WinWidth = 45,
        .WinLeft = 16,
        .ListTitle = "For variable number " + NumberText(v) + " Choose PDF to Use",
        .ListFooter = "",
        .PlainBar = 0,
        .LetterSelect = 1,
        .CursorRow = 1};
    const ui::PickListResult chosen = toolkit_.PickList(list);
    if (chosen.ResultCode == 1) {
      toolkit_.ClearArea();
      return;
    }
    spec.DistributionKind = chosen.CursorRow;
    toolkit_.ClearArea();
    if (spec.DistributionKind != kNormal && spec.DistributionKind != kUniform) continue;

    const bool normal = spec.DistributionKind == kNormal;
    for (;;) {
      ui::InputArgs args{
          .WinTitle = "Variable Number " + NumberText(v) + ", Describe numbers to Generate...",
          .WinPrompt = normal ? "Enter Mean, S.D. for Normal variate (ie 10,2.2)"
                              : "Enter Minimum, Maximum for Uniform variate (ie. 0,1)",
          .FieldWidth = 13};
      const ui::InputOutcome answer = toolkit_.InputWindow(args);
      if (answer.InputResult.empty()) return;
      const std::size_t comma = answer.InputResult.find(',');
      if (comma == std::string::npos) {
        toolkit_.ClearArea();
        toolkit_.MessageWindow("", normal ? "Try again, enter mean, comma, s.d."
                                          : "Try again, enter min, comma, max.");
        toolkit_.ClearArea();
        continue;
      }
      spec.P1 = static_cast<float>(ReadNumber(answer.InputResult));
      spec.P2 = static_cast<float>(ReadNumber(answer.InputResult.substr(comma + 1)));
      break;
    }
  }

  // 3. The sample size: 0, a negative number or text that is no number asks again.
  float sample_size = 0;
  for (;;) {
    toolkit_.ClearArea();
    ui::InputArgs args{
        .WinTitle = "", .WinPrompt = "Enter sample size to generate", .FieldWidth = 4};
    const ui::InputOutcome answer = toolkit_.InputWindow(args);
    if (answer.InputResult.empty()) return;
    sample_size = static_cast<float>(ReadNumber(answer.InputResult));
    if (!(sample_size > 0)) continue;
    sample_size = std::min(sample_size, kMaxSampleSize);
    break;
  }
  const auto records = static_cast<std::uint16_t>(RoundHalfEven(sample_size));

  // 4. The database name.
  {
    ui::InputArgs args{.WinTitle = "", .WinPrompt = "Enter database name (.DBF)", .FieldWidth = 12};
    const ui::InputOutcome answer = toolkit_.InputWindow(args);
    if (answer.InputResult.empty()) return;
    CurrentDatabase.Name = GeneratedDatabaseName(answer.InputResult, settings_.DataPath);
  }
  const std::string name = CurrentDatabase.Name;

  // 5-7. Writing, without further questions. Generation closes every file first, so no
  // database stays open whatever happens next.
  machine_.ClearScreen();
  CurrentDatabase.IsOpen = 0;
  Fields.clear();
  Info = DatabaseInfo{};
  FieldTable fields;
  for (int v = 1; v <= count; ++v) {
    fields.push_back(FieldInfo{.Name = "FIELD" + Digits(v),
                               .Type = "N",
                               .Width = kFieldWidth,
                               .Decimals = kFieldDecimals});
  }
  const bool written = machine_.Step(4500, [&] {
    machine_.CloseAll();
    // The new database is written beside a file of the same name, which it replaces only once
    // it is complete: an interruption or a full disk leaves the earlier file as it was.
    machine_.OpenBlockReplacement(kDatabaseChannel, name + ".dbf");
    BlockFile& file = machine_.Blocks(kDatabaseChannel);
    const DatabaseInfo layout = WriteDatabaseHeader(file, fields, 0, machine_.LocalTime());
    toolkit_.ShowMessage("", "Generating Database... " + name);

    std::string record(static_cast<std::size_t>(layout.RecordLength), ' ');
    for (int r = 1; r <= records; ++r) {
      for (int v = 1; v <= count; ++v) {
        const VariableSpec& spec = specs[v - 1];
        float value = 0;
        switch (spec.DistributionKind) {
          case kNormal:
            value = sim::NormalVariate(machine_, spec.P1, spec.P2);
            break;
          case kUniform:
            value = sim::UniformVariate(machine_, spec.P1, spec.P2);
            break;
          default:
            value = sim::ExponentialVariate(machine_);
            break;
        }
        value = sim::RoundToDecimals(value, kFieldDecimals);
        PutFieldText(value, kFieldWidth,
                     record.data() + static_cast<std::size_t>(1 + (v - 1) * kFieldWidth));
      }
      WriteRecordText(file, layout, r, record);
    }
    PatchRecordCount(file, records);
    machine_.CloseAll();
  });
  if (!written) {
    HandlerScope own(machine_.handlers(), [](const RuntimeError&) {});
    machine_.Step(4510, [&] {
      machine_.Discard(kDatabaseChannel);
      machine_.CloseAll();
    });
    return;
  }

  // 8. The closing report.
  toolkit_.MessageWindow("",
                         "Database contains" + NumberText(static_cast<int>(records)) + " records.");
}

}  // namespace lv::db

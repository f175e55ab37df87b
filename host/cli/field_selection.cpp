// host/cli/field_selection.cpp: finding fields by their shown names, selecting them, their cells.
#include "host/cli/field_selection.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "host/cli/item_types.h"
#include "host/cli/messages.h"
#include "host/cli/value_class.h"
#include "platform/ascii.h"

namespace cli {
namespace {

// The built-in multi-valued fields, by the string ids of their names: each of them makes one
// record per element, so leaving them out leaves one record per item.
bool IsListField(const host::CFieldInfo& f) {
  static const std::uint16_t kListIds[] = {2440, 2732, 2733, 2734, 2735, 2736, 2738, 2783};
  return f.m_nStringId != 0 &&
         std::find(std::begin(kListIds), std::end(kListIds), f.m_nStringId) != std::end(kListIds);
}

// The nearest field names, for a message.
std::string NearFields(const host::CTable& table, const std::string& wanted) {
  std::vector<std::pair<std::size_t, std::string>> scored;
  const std::string w = platform::ascii::Lower(wanted);
  for (const host::CFieldInfo& f : table.Fields()) {
    std::string shown = ShownName(f);
    const std::string n = platform::ascii::Lower(shown);
    std::size_t nScore = n.find(w) != std::string::npos || w.find(n) != std::string::npos ? 0 : 1;
    // Then by how far the lengths are apart.
    nScore = nScore * 1000 + (n.size() > w.size() ? n.size() - w.size() : w.size() - n.size());
    scored.emplace_back(nScore, shown);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (std::size_t i = 0; i < scored.size() && i < 3; ++i)
    out += (i > 0 ? "', '" : "") + scored[i].second;
  return out;
}

}  // namespace

std::optional<int> FindFieldOrFail(const host::CTable& table, const std::string& strName,
                                   int& nField) {
  // Names are compared as the command shows them: a user-defined field's name is partly an
  // item's text, in another code page than the driver's own texts.
  const std::vector<host::CFieldInfo>& fields = table.Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (ShownName(fields[i]) != strName) continue;
    nField = static_cast<int>(i);
    return std::nullopt;
  }
  nField = -1;
  return Fail(kExitUnknownField, "the table has no field '" + strName + "'; nearest: '" +
                                     NearFields(table, strName) +
                                     "' (zedovova describe lists every field)");
}

std::optional<int> SelectFields(const COptions& o, const host::CTable& table,
                                std::vector<int>& fields) {
  fields.clear();
  if (o.m_bFields) {
    for (const std::string& name : o.m_fields) {
      int nField = -1;
      if (std::optional<int> exit = FindFieldOrFail(table, name, nField)) return exit;
      // --skip-lists promises one record per item, named fields or not.
      if (o.m_bSkipLists && IsListField(table.Fields()[static_cast<std::size_t>(nField)])) continue;
      fields.push_back(nField);
    }
    return std::nullopt;
  }
  const std::vector<host::CFieldInfo>& all = table.Fields();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (ValueClassOf(all[i]) == ValueClass::kMemo && !o.m_bMemo) continue;
    if (o.m_bSkipLists && IsListField(all[i])) continue;
    fields.push_back(static_cast<int>(i));
  }
  return std::nullopt;
}

std::vector<std::string> ColumnNames(const host::CTable& table, const std::vector<int>& fields) {
  std::vector<std::string> names;
  for (int i : fields) names.push_back(ShownName(table.Fields()[static_cast<std::size_t>(i)]));
  return names;
}

std::vector<CCell> RowOf(const host::CTable& table, const std::vector<int>& fields,
                         std::string& strLost) {
  // The driver delivers the selected fields in the table's field order, whatever order they
  // were asked for in.
  std::vector<int> delivered = fields;
  std::sort(delivered.begin(), delivered.end());
  delivered.erase(std::unique(delivered.begin(), delivered.end()), delivered.end());
  std::vector<host::CValue> values = table.Values();
  strLost.clear();
  for (std::size_t k = 0; k < values.size() && k < delivered.size(); ++k) {
    if (!values[k].m_bMemoLost) continue;
    strLost = "the memo text of field '" +
              Shown(table.Fields()[static_cast<std::size_t>(delivered[k])].m_strName) +
              "' cannot be fetched from the driver (result " +
              std::to_string(values[k].m_nMemoResult) + ", " +
              std::to_string(values[k].m_memo.nLength) + " bytes)";
    break;
  }
  std::vector<CCell> row;
  row.reserve(fields.size());
  const unsigned nCodePage = DriverCodePage();
  for (int nField : fields) {
    auto it = std::lower_bound(delivered.begin(), delivered.end(), nField);
    std::size_t k = static_cast<std::size_t>(it - delivered.begin());
    row.push_back(
        k < values.size()
            ? CellOf(values[k], table.Fields()[static_cast<std::size_t>(nField)], nCodePage)
            : CCell::Null());
  }
  return row;
}

}  // namespace cli

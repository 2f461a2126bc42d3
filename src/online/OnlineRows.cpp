/*
 * Collects the rows before detaching them, because detaching while indexing would shift the
 * remaining children and skip some.
 */
#include "online/OnlineRows.h"

#include <vector>

namespace scramble::online {

void RemoveRows(Object& content, std::size_t keep) {
  std::vector<Object*> rows;
  for (std::size_t i = keep; i < content.childCount(); ++i) rows.push_back(content.GetChild(i));
  for (Object* row : rows) {
    row->SetParent(nullptr, false);
    Destroy(row);
  }
}

}  // namespace scramble::online

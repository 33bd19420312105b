#include "IteratorReferTable.h"

#include <map>

namespace nsDOCX {
namespace {

// The plug-in is single-threaded (one document at a time), so no lock.
std::map<const void*, long>& Counts() {
    static std::map<const void*, long> counts;
    return counts;
}

}  // namespace

void TReferTable::AddRef(const void* p) { ++Counts()[p]; }

bool TReferTable::RelRef(const void* p) {
    auto& counts = Counts();
    auto it = counts.find(p);
    if (it == counts.end()) return false;
    if (--it->second > 0) return true;
    counts.erase(it);
    return false;
}

}  // namespace nsDOCX

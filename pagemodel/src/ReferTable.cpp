/*
 * Keeps one process-wide map from object address to reference count, guarded by a mutex; AddRef
 * enters or increments, RelRef decrements and erases at zero, Count only reads.
 */
#include "pagemodel/ReferTable.h"

#include <mutex>
#include <unordered_map>

namespace nsVHPDF {
namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<const void*, long> counts;
};

Table& TheTable() {
    static Table* table = new Table;  // never destroyed: objects may outlive static destruction
    return *table;
}

}  // namespace

void TReferTableStatic::AddRef(const void* p) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    // operator[] inserts 0 for a new address, so its first reference leaves count 1.
    ++t.counts[p];
}

bool TReferTableStatic::RelRef(const void* p) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.counts.find(p);
    // An address never entered reports false, so the caller destroys it.
    if (it == t.counts.end()) return false;
    if (--it->second > 0) return true;
    t.counts.erase(it);
    return false;
}

long TReferTableStatic::Count(const void* p) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.counts.find(p);
    return it == t.counts.end() ? 0 : it->second;
}

}  // namespace nsVHPDF

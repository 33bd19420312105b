// Ottrel's own reference table for the file iterator: a process-wide map
// from pointer to count inside the plug-in (not the shared table), so the
// iterator's life is the plug-in's business alone.
#pragma once

namespace nsDOCX {

struct TReferTable {
    static void AddRef(const void* p);
    // False when the last reference went or p was never counted: the
    // caller then deletes the object.
    static bool RelRef(const void* p);
};

}  // namespace nsDOCX

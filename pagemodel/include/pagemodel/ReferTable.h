// The shared reference table: reference counts of page-model objects, kept
// outside the objects so that the engine and a producer plug-in can hold the
// same object from both sides. One table per process, in libReferTable.so.
#pragma once

#define REFERTABLE_EXPORT __attribute__((visibility("default")))

namespace nsVHPDF {

class REFERTABLE_EXPORT TReferTableStatic {
public:
    // Adds one reference to p (a first reference enters p with count 1).
    // Thread-safe. p must not be null.
    static void AddRef(const void* p);
    // Drops one reference to p. Returns true while references remain and
    // false when the last one went (or p was never entered): the caller then
    // destroys the object. Thread-safe. p must not be null.
    static bool RelRef(const void* p);
    // Number of references held on p; 0 when p is not in the table.
    static long Count(const void* p);
};

}  // namespace nsVHPDF

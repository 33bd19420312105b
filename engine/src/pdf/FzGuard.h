// MuPDF reports errors by longjmp. A jump must never pass a C++ frame with
// live objects (their destructors would be skipped), and a C++ exception must
// never pass MuPDF's frames (its error stack would be left pushed). FzCall is
// the boundary: C++ code runs MuPDF work through it, and the error comes back
// as a result.
#pragma once

#include <mupdf/fitz.h>

#include <type_traits>

namespace engine {

struct TFzError {
    int code = 0;
    char message[256] = {};
};

// Runs `call` inside fz_try in a frame of its own; false with the error when
// MuPDF throws. `call` must be a noexcept lambda that keeps no objects with
// destructors of its own (it writes its results through references).
template <class TCall>
bool FzCall(fz_context* ctx, TFzError& error, TCall&& call) {
    static_assert(std::is_nothrow_invocable_v<TCall&>, "MuPDF work must be noexcept: no C++ exception inside fz_try");
    fz_try(ctx) {
        call();
    }
    fz_catch(ctx) {
        error.code = fz_caught(ctx);
        fz_strlcpy(error.message, fz_caught_message(ctx), sizeof error.message);
        return false;
    }
    return true;
}

}  // namespace engine

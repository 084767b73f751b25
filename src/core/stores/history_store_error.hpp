#pragma once

#include <exception>

namespace pv {

// A save the stores refuse. The cases carry no user-facing text: each caller words the failure itself.
class HistoryStoreError : public std::exception {
public:
    enum class Code {
        tooLarge,       // the encoded content exceeds the store's maximum size
        invalidCapture, // the baseline to save is not a valid capture
    };

    explicit HistoryStoreError(Code code) : code_(code) {}

    Code code() const { return code_; }
    // The case name, for diagnostics only.
    const char* what() const noexcept override {
        return code_ == Code::tooLarge ? "tooLarge" : "invalidCapture";
    }

private:
    Code code_;
};

} // namespace pv

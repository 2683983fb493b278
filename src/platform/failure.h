// SPDX-License-Identifier: MIT
// Why the platform could not do what it was asked: the system's error number
// where there is one and the words for the user. A routine that can fail
// returns std::optional<Failure> (nothing: it was done), or Expected<T> when
// it also gives a value.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kelm::platform {

struct Failure {
    int error = 0;       // the error number of the step that failed; 0 when the system gave none
    std::string reason;  // for the user: "disk full", "exit status 1"

    bool operator==(const Failure&) const = default;
};

// Short words for an error number of a failed save: "disk full", "file-size
// limit", "no permission", "folder gone", otherwise the system's text.
std::string failure_reason(int error);

// The failure of a system call with this error number, in failure_reason's words.
Failure system_failure(int error);

// The same for a step of a save (the write, sync, close or rename), in the
// same words but for an input/output error, which is a "write error" there.
Failure save_failure(int error);

// A value, or the failure that left none.
template <typename T>
class Expected {
public:
    Expected(T value) : m_held(std::in_place_index<0>, std::move(value)) {}
    Expected(Failure failure) : m_held(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const { return m_held.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return std::get<0>(m_held); }
    const T& operator*() const { return std::get<0>(m_held); }
    T* operator->() { return &std::get<0>(m_held); }
    const T* operator->() const { return &std::get<0>(m_held); }
    const Failure& failure() const { return std::get<1>(m_held); }

private:
    std::variant<T, Failure> m_held;
};

}  // namespace kelm::platform

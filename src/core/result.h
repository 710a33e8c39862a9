// Errors as values.
//
// An Error carries the system's own message: the text and caption of the
// message box that the windows show, and the icon it shows with. The command
// line prints the same two as "CAPTION: TEXT". `detail` may add what the
// operating system said (never shown in the windows' message boxes, whose
// texts are fixed).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace retrodisk {

enum class MessageIcon { None, Information, Question, Warning, Error };

struct Error {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Error;
    std::string detail;

    // "CAPTION: TEXT" plus the detail in brackets, for terminals and logs.
    std::string describe() const;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

struct Done {};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Done) {}
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace retrodisk

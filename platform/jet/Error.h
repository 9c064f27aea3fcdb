#pragma once
// Failures of the engine. Every message is the one a user sees; the ado layer
// passes them on unchanged. A damaged file is always reported, never guessed at.

#include <stdexcept>
#include <string>

namespace jet {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

class FileNotFoundError : public Error {
public:
    explicit FileNotFoundError(const std::string& path) : Error("Could not find file '" + path + "'.") {}
};

// Another process holds the file's lock past the time a lock is waited for.
class FileInUseError : public Error {
public:
    explicit FileInUseError(const std::string& path) : Error("Could not use '" + path + "'; file already in use.") {}
};

class PasswordError : public Error {
public:
    PasswordError() : Error("Not a valid password.") {}
};

class FormatError : public Error {
public:
    explicit FormatError(const std::string& path) : Error("Unrecognized database format '" + path + "'.") {}
};

class DamagedError : public Error {
public:
    explicit DamagedError(const std::string& what) : Error("The database is damaged: " + what) {}
};

class ReadOnlyError : public Error {
public:
    ReadOnlyError() : Error("Cannot update. Database or object is read-only.") {}
};

// A row id that names no live row: the row was deleted, perhaps by another process.
class RowNotFoundError : public Error {
public:
    explicit RowNotFoundError(const std::string& what) : Error(what) {}
};

// A table or column name that the database does not hold.
class NotFoundError : public Error {
public:
    explicit NotFoundError(const std::string& what) : Error(what) {}
};

// A value that does not fit its column, or a change the engine cannot make safely.
class InvalidValueError : public Error {
public:
    explicit InvalidValueError(const std::string& what) : Error(what) {}
};

class UnsupportedError : public Error {
public:
    explicit UnsupportedError(const std::string& what) : Error(what) {}
};

// A failed system call (full disk, I/O error) while reading or writing the file.
class IoError : public Error {
public:
    explicit IoError(const std::string& what) : Error(what) {}
};

}  // namespace jet

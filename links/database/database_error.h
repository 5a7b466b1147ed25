#pragma once
// An error of the database engine: opening, executing, moving, reading or posting. It reaches the
// calling script function, whose guarded evaluation reports it as a script error.

#include <stdexcept>

namespace kq::links {

class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kq::links

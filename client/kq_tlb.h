#pragma once
// The automation interface of kq as this client sees it: IKQApp, generated from kq's own description
// of the interface (KQ::IKQApp, calls with typed arguments and results), and the creator CoKQApp.

#include <memory>
#include <stdexcept>
#include <string>

#include <QDBusError>

#include "kq_ikqapp_interface.h"

namespace KQ_TLB {

using IKQApp = KQ::IKQApp;

// A failure to create the object or a failure code of an operation, with the error's text.
class EOleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CoKQApp {
public:
    // The object of class KQApp on this machine's session bus; the bus starts kq when none runs.
    static std::unique_ptr<IKQApp> Create();
    // The same on the bus at Machine, a D-Bus address such as "unix:path=/run/user/1000/kq.sock" or
    // "tcp:host=127.0.0.1,port=23500"; a bare machine name is refused with a message that says so.
    static std::unique_ptr<IKQApp> CreateRemote(const std::string& machine);
};

// The text of a bus error as the user reads it: a name that no program owns (no kq runs, and the
// bus cannot start one) is said in those words, not in the bus's.
std::string ErrorText(const QDBusError& error);

// Raises EOleError with the error of Reply when it holds one.
template <typename TReply>
void CheckReply(const TReply& reply) {
    if (reply.error().isValid()) throw EOleError(ErrorText(reply.error()));
}

} // namespace KQ_TLB

/*
 * Ties the service interface to the working links: the database object serves the database window
 * for as long as this object lives, and sockets are made anew for the caller to own.
 */
#include "links/live_link_services.h"

#include "links/web/script_sockets.h"
#include "links/web/winsock_errors.h"
#include "links/database/database_window_source.h"
#include "links/com/activation_registry.h"

namespace kq::links {

TLiveLinkServices::TLiveLinkServices() {
    ServeDatabaseWindow(&Database_);
}

TLiveLinkServices::~TLiveLinkServices() {
    // Withdrawn before Database_ is destroyed, as members outlive this body.
    ServeDatabaseWindow(nullptr);
}

std::unique_ptr<TClientSocket> TLiveLinkServices::CreateClientSocket() {
    return std::make_unique<TPosixClientSocket>();
}

std::unique_ptr<TServerSocket> TLiveLinkServices::CreateServerSocket() {
    return std::make_unique<TPosixServerSocket>();
}

std::string TLiveLinkServices::SocketErrorText(int code) {
    // Unqualified, the name would find this method and call it without end.
    return links::SocketErrorText(code);
}

std::string TLiveLinkServices::ComServerPathFromProgID(const std::string& progID) {
    return RegisteredServerCommand(progID, SessionServiceFolders());
}

} // namespace kq::links

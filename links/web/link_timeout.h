#pragma once
// How long a blocking exchange of the links (a connect, a receive, a mail, FTP or HTTP exchange) may
// wait for a silent peer: the "\Internet" setting "Link Timeout" in seconds, 30 when it is not set.

namespace kq::links {

int LinkTimeoutSeconds();

} // namespace kq::links

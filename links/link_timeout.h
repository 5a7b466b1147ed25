#pragma once
// How long a blocking exchange of the links (a connect, a receive, a mail, FTP or HTTP exchange, the
// conversion of an office document) may take: the "\Internet" setting "Link Timeout" in seconds, 30
// when it is not set.

namespace kq::links {

int LinkTimeoutSeconds();

} // namespace kq::links

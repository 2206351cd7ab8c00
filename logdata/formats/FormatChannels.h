#pragma once
// The channel kinds the log formats' data sources are built from: the
// internal time and lap channels, data channels (fixed-rate ones answering
// time and index themselves) and the proxies of channels with a zero
// reference. Maths and derived channels come from the maths, which sits
// elsewhere; until one is handed in, descriptions of those make no channel.

#include "logdata/files/LogDataSource.h"

namespace yev {

// The process-wide factory of those kinds.
LogChannelFactory& formatChannelFactory();
// What a format's source is made with: that factory; no limits queue and no
// lap arithmetic until the program's are installed.
LogDataSourceServices formatSourceServices();

}  // namespace yev

#pragma once
// Runs one capture exporter on a worker while a progress dialog over the
// top window shows how far it got. Closing the dialog cancels the export;
// a failure stays in the dialog until the user closes it. GUI thread.

#include "framework/services/capture/CaptureExport.h"

#include <memory>

namespace vorn {

// True when the exporter ran to its end. The exporter is deleted before the
// call returns, always after the worker has finished with it. An error
// other than vorn::Exception raised by the export reaches the caller.
bool ExportCapture(std::unique_ptr<vcap::Exporter> exporter);

}  // namespace vorn

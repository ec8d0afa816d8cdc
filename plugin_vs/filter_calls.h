// What every filter of the glue does alike around its own work: a refusal or
// a failed request becomes the core's error with Velocitor's prefix (an
// exception must never cross into the core), the new node goes into the
// call's output, and the instance is freed with its source reference.
#ifndef VELOCITOR_VS_FILTER_CALLS_H
#define VELOCITOR_VS_FILTER_CALLS_H

#include <exception>

#include <VapourSynth4.h>

#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/vapoursynth_functions.h"

namespace velocitor_vs {

// Runs `serve` for one frame request; its exception becomes the request's
// error and the answer null.
template <typename Serve>
const VSFrame* ServeRequest(VSFrameContext* frameCtx, const VSAPI* vsapi, Serve serve) {
    try {
        return serve();
    } catch (const std::exception& error) {
        vsapi->setFilterError(velocitor::RefusalMessage(error.what()).c_str(), frameCtx);
    } catch (...) {
        vsapi->setFilterError(velocitor::RefusalMessage("the request failed").c_str(), frameCtx);
    }
    return nullptr;
}

// Runs `create` for one call on its clip `source`; `create` returns the new
// node, which owns the source reference from then on. Its exception becomes
// the call's error and the source reference is released.
template <typename Create>
void CreateNode(VSMap* out, VSNode* source, const VSAPI* vsapi, Create create) {
    try {
        VSNode* node = create();
        vsapi->mapConsumeNode(out, velocitor::vapoursynth::kClipArgument, node, maAppend);
        return;
    } catch (const std::exception& refusal) {
        vsapi->mapSetError(out, velocitor::RefusalMessage(refusal.what()).c_str());
    } catch (...) {
        vsapi->mapSetError(out, velocitor::RefusalMessage("the call failed").c_str());
    }
    vsapi->freeNode(source);
}

// The free callback of a filter whose instance holds its source as `source`.
template <typename Filter>
void VS_CC FreeFilter(void* instanceData, VSCore*, const VSAPI* vsapi) {
    auto* filter = static_cast<Filter*>(instanceData);
    vsapi->freeNode(filter->source);
    delete filter;
}

}  // namespace velocitor_vs

#endif  // VELOCITOR_VS_FILTER_CALLS_H

// The ad networks' shared vocabulary.
#include "core/ad_networks.h"

const char* ShowResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Failed: return "failed";
        case ShowResult::Skipped: return "skipped";
        case ShowResult::Finished: return "finished";
    }
    return "failed";
}

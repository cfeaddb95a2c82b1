/*
 * Keeps one process-wide feed, replaced and copied whole under its lock.
 */
#include "display/feed.h"

#include "internal/guarded.h"

namespace plat::display {
namespace {

Guarded<Feed>& FeedState() { return NeverDestroyed<Guarded<Feed>>(); }

}  // namespace

void SetFeed(const Feed& feed) { *FeedState().Lock() = feed; }

// Returns a copy, so callers run its functions without the lock.
Feed CurrentFeed() { return *FeedState().Lock(); }

}  // namespace plat::display

#pragma once
// Keeps a logged-in user's heart-rate measurements in step with the server, through the engine's
// two requests (which run one after the other on its queue).
//
// Download: sends the last download time of the user and the server ids of the user's soft-deleted
// measurements, then merges the reply on a private store context of its own (a background thread):
// a known server id is updated (and hard-deleted when it carries a deletion time); an unknown one
// that is not deleted is first matched with a measurement of the user that has no server id yet
// and was taken at the same millisecond (the server stored it, but the reply of its upload was
// lost): that measurement takes the server id and values instead of a second copy being made;
// otherwise a new measurement is created for the user. A measurement changed here since its upload
// (a server id without update time) keeps its values; a deletion from the server still removes it.
// The merge ends in a nested save up to the store file; only once that has succeeded is the
// reply's "now" stored as the new last download time (user defaults, under the user record's
// objectId) and the success block called. A failed save calls the error block and keeps the old
// time. Groups of the reply that are malformed are skipped (see the response).
//
// Upload: in passes, each sending every measurement of the user that has no server id yet (a
// measurement that has one is on the server already: a change made here stays here) and is not
// held back (KDHeartRateUploadHold), and writing the server's ids and times back (matched by date,
// one by one for measurements that share a millisecond), saved before the next pass starts. A
// measurement that was deleted here while its upload was under way leaves a deleted marker with
// the server's id, so that the next download deletes it on the server too. A pass starts on a later
// turn of the main queue, and not while a download of the engine is under way: a download can give
// a measurement its server id (see above), which the pass must not send again. The run ends with
// the success block when a pass finds nothing to send, or with the error block: a failed request, a
// pass whose reply gave none of its measurements an id (KDNetworkErrorUploadMadeNoProgress), a
// failed save. While a run is under way (per engine), another upload call returns at once and calls
// neither block; measurements saved meanwhile go in the run's next pass. A pass whose request is
// dropped without a callback ends the run silently, so the next call starts afresh.
//
// Both need a user who is the engine's account: a stored user with a server id equal to the engine
// user's. Otherwise nothing is sent and the error block gets KDNetworkErrorOtherAccount; so does a
// download whose reply arrives after the engine's user became another account, which is then not
// merged. Other request failures reach the error block with the error response's error.
//
// Main thread only; the blocks run on the main queue. The user must be a record of the main-thread
// context.
#include "database/KDDatabaseUser.h"
#include "network/engine/KDNError.h"

#include <QDateTime>

#include <functional>

class KDNetworkEngine;

class KDNetworkEngineHeartRateSync {
public:
    using SuccessBlock = std::function<void()>;
    using ErrorBlock = std::function<void(const KDNError &error)>;

    static void uploadUnsyncedHeartRateMeasurementsForUser(KDNetworkEngine &engine, const KDDatabaseUser::Ptr &user,
                                                           SuccessBlock success, ErrorBlock error);
    static void downloadHeartRateMeasurementsOfUser(KDNetworkEngine &engine, const KDDatabaseUser::Ptr &user,
                                                    SuccessBlock success, ErrorBlock error);

    // The "now" of the user's last successful download; invalid before the first one.
    static QDateTime lastDownloadTime(const KDDatabaseUser &user);
    // True while an upload run of the engine waits to start a pass, waits for a reply or writes one
    // back.
    static bool isUploading(const KDNetworkEngine &engine);
};

/*
 * Checks asking for calendar access and saving events. The authorization status, the waiting
 * requests and the saved events are held for all stores together and reached through static
 * functions, which is why a test can act through one store and look at the outcome through
 * another. With a decided status a request is answered from the background pool; without one it
 * waits until answerPendingAccessRequests is called. Saving reports success as an empty optional
 * and failure as an error.
 */
#include "platform/services/EventStore.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/BackgroundExecutor.h"
#include "platform/services/ServicesTest.h"

namespace brontalzel::platform {
namespace {

// Collects the answers to access requests, which may come in from several threads at once.
struct Answers {
    std::mutex mutex;
    std::vector<bool> granted;
    std::vector<std::thread::id> threads;

    EventStore::AccessCompletion record() {
        // Captures this, so the object has to outlive every completion it handed out.
        return [this](bool answer, std::optional<Error>) {
            // One lock covers both vectors, so an answer and its thread stand at the same index.
            std::lock_guard lock(mutex);
            granted.push_back(answer);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

class EventStoreTest : public test::ServicesTest {
protected:
    std::shared_ptr<CalendarEvent> eventFrom(double start, double end) {
        auto event = store->newEvent();
        event->title = "Launch";
        event->startDate = start;
        event->endDate = end;
        return event;
    }

    std::shared_ptr<EventStore> store = EventStore::create();
    Answers answers;
};

TEST_F(EventStoreTest, DecidedStatusIsAnsweredOnABackgroundThread) {
    const std::pair<AuthorizationStatus, bool> cases[] = {
        {AuthorizationStatus::Authorized, true},
        {AuthorizationStatus::Denied, false},
        {AuthorizationStatus::Restricted, false},
    };
    for (const auto& [status, granted] : cases) {
        EventStore::setAuthorizationStatus(status);
        // True means that the request was accepted, not that access was granted: the denied and
        // restricted rows return it too.
        ASSERT_TRUE(store->requestAccessToEvents(answers.record()));
    }
    // Has to come before the vectors are read, as they are read without the lock and the pool may
    // still be writing to them.
    BackgroundExecutor::shared().waitIdle();
    // The pool answers on several threads, so the order of the answers is free.
    std::vector<bool> sorted = answers.granted;
    // false sorts before true, so one grant and two refusals give the same list in whatever order
    // they arrived.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<bool>{false, false, true}), sorted);
    for (const auto& thread : answers.threads) EXPECT_NE(std::this_thread::get_id(), thread);
    EXPECT_EQ(0u, EventStore::pendingAccessRequestCount());
}

TEST_F(EventStoreTest, UndecidedRequestWaitsForTheUsersAnswer) {
    ASSERT_EQ(AuthorizationStatus::NotDetermined, EventStore::authorizationStatusForEvents());
    ASSERT_TRUE(store->requestAccessToEvents(answers.record()));
    // Asks through a second, temporary store, which shows that waiting requests are counted across
    // stores.
    ASSERT_TRUE(EventStore::create()->requestAccessToEvents(answers.record()));
    BackgroundExecutor::shared().waitIdle();
    EXPECT_TRUE(answers.granted.empty());
    EXPECT_EQ(2u, EventStore::pendingAccessRequestCount());

    // The completions have run by the time this returns, so the answers are checked without
    // waiting for the pool. The answer also becomes the new status.
    EventStore::answerPendingAccessRequests(true);
    EXPECT_EQ((std::vector<bool>{true, true}), answers.granted);
    EXPECT_EQ(AuthorizationStatus::Authorized, EventStore::authorizationStatusForEvents());
    EXPECT_EQ(0u, EventStore::pendingAccessRequestCount());
}

TEST_F(EventStoreTest, SystemsWithoutStatusOrRequest) {
    EventStore::setAuthorizationStatusSupported(false);
    // An empty status means that the system cannot tell, which is different from NotDetermined.
    EXPECT_FALSE(EventStore::authorizationStatusForEvents().has_value());

    EventStore::setAccessRequestSupported(false);
    EXPECT_FALSE(EventStore::canRequestAccess());
    // A request that is not supported is turned down by the return value alone. Its completion is
    // neither called nor kept, so the answer given below reaches nobody.
    EXPECT_FALSE(store->requestAccessToEvents(answers.record()));
    EXPECT_EQ(0u, EventStore::pendingAccessRequestCount());
    EventStore::answerPendingAccessRequests(true);
    EXPECT_TRUE(answers.granted.empty());
}

TEST_F(EventStoreTest, SavingNeedsAccessAndOrderedDates) {
    auto event = eventFrom(1000, 4600);
    // Access has not been granted yet, and a save without it reports a missing calendar.
    auto refused = store->saveEvent(event, EventSpan::ThisEvent);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(kEventErrorDomain, refused->domain);
    EXPECT_EQ(kEventErrorNoCalendar, refused->code);

    EventStore::setAuthorizationStatus(AuthorizationStatus::Authorized);
    auto inverted = store->saveEvent(eventFrom(5000, 4000), EventSpan::ThisEvent);
    ASSERT_TRUE(inverted.has_value());
    EXPECT_EQ(kEventErrorDatesInverted, inverted->code);
    // An empty optional means success, so this line expects an error for the null event.
    EXPECT_FALSE(store->saveEvent(nullptr, EventSpan::ThisEvent) == std::nullopt);
    EXPECT_TRUE(EventStore::savedEvents().empty());

    // The event refused at the start can be saved once access is granted; the earlier failure
    // leaves no mark on it.
    EXPECT_EQ(std::nullopt, store->saveEvent(event, EventSpan::ThisEvent));
    ASSERT_EQ(1u, EventStore::savedEvents().size());
    EXPECT_EQ(*event, EventStore::savedEvents()[0]);
}

TEST_F(EventStoreTest, SavingTheSameEventAgainUpdatesIt) {
    EventStore::setAuthorizationStatus(AuthorizationStatus::Authorized);
    auto event = eventFrom(1000, 4600);
    ASSERT_EQ(std::nullopt, store->saveEvent(event, EventSpan::ThisEvent));
    event->addAlarm(CalendarAlarm::alarmWithRelativeOffset(-900));
    // Saved through another store and still recognised, so an event's identity does not depend on
    // the store that first saved it.
    ASSERT_EQ(std::nullopt, EventStore::create()->saveEvent(event, EventSpan::ThisEvent));
    ASSERT_EQ(std::nullopt, store->saveEvent(eventFrom(2000, 3000), EventSpan::ThisEvent));

    const auto saved = EventStore::savedEvents();
    ASSERT_EQ(2u, saved.size());
    // The update changed the first entry where it stood, and the separate event follows it: three
    // saves, two entries.
    EXPECT_EQ(std::vector<CalendarAlarm>{CalendarAlarm::alarmWithRelativeOffset(-900)}, saved[0].alarms);
    EXPECT_EQ(2000, saved[1].startDate);
}

TEST_F(EventStoreTest, AForcedSaveFailureHappensOnce) {
    EventStore::setAuthorizationStatus(AuthorizationStatus::Authorized);
    // Fails the save although access is granted and the dates are in order. The first attempt uses
    // the error up, so the second one with the same event goes through.
    EventStore::failNextSave(Error::make("EKErrorDomain", 11, "The calendar is read only."));
    auto event = eventFrom(1000, 4600);
    auto failed = store->saveEvent(event, EventSpan::ThisEvent);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ("The calendar is read only.", failed->localizedDescription);
    EXPECT_TRUE(EventStore::savedEvents().empty());
    EXPECT_EQ(std::nullopt, store->saveEvent(event, EventSpan::ThisEvent));
}

}  // namespace
}  // namespace brontalzel::platform

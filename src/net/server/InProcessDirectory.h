#pragma once
/// `InProcessDirectory`: the room directory of one server process, in its memory.
///
/// One mutex guards the rooms and reservations; it is taken on joins, creations, leaves, flag
/// changes and room lists, never for a relayed message. Connection counts are atomics.

#include "net/server/RoomDirectory.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace scramble::net {

class InProcessDirectory final : public RoomDirectory {
 public:
  InProcessDirectory(std::size_t workers, Limits limits);

  std::size_t PlaceRoom(std::size_t worker) const override;
  AddResult AddRoom(const std::string& name, std::size_t worker, const std::string& appVersion, bool open,
                    bool visible, std::uint32_t maxPlayers, bool pending, std::uint64_t& id) override;
  bool ActivateRoom(const std::string& name, std::uint64_t id, bool open, bool visible,
                    std::uint32_t maxPlayers) override;
  void RemoveRoom(const std::string& name, std::uint64_t id) override;
  void SetFlags(const std::string& name, std::uint64_t id, bool open, bool visible) override;
  void SeatTaken(const std::string& name, std::uint64_t id) override;
  void SeatFreed(const std::string& name, std::uint64_t id) override;
  std::string NewRoomName() override;
  std::optional<Found> ReserveRandomSeat(const std::string& appVersion, std::size_t worker) override;
  NamedSeat ReserveNamedSeat(const std::string& name, const std::string& appVersion, std::size_t worker,
                             Found& found) override;
  std::vector<ListedRoom> List(const std::string& appVersion, std::size_t max) const override;
  std::optional<std::string> Issue(Reservation reservation, std::size_t issuerWorker, ConnectionId issuer) override;
  RedeemResult Redeem(std::string_view token, std::size_t worker, std::string_view userId, double now,
                      Reservation& out) override;
  void Release(const Reservation& reservation) override;
  void Sweep(double now) override;
  std::size_t roomCount() const override;
  std::size_t outstandingTokens() const override;
  std::uint32_t SeatsOf(const std::string& name) const override;
  void PublishResume(const std::string& token, const ResumePlace& place) override;
  void ForgetResume(const std::string& token) override;
  std::optional<ResumePlace> FindResume(std::string_view token) const override;

 private:
  struct Room {
    std::string name;
    std::uint64_t id = 0;
    std::size_t worker = 0;
    std::string appVersion;
    bool open = true;
    bool visible = true;
    bool pending = false;
    std::uint32_t maxPlayers = 0;
    std::uint32_t players = 0;
    std::uint32_t reserved = 0;
  };
  struct Outstanding {
    Reservation reservation;
    std::uint64_t issuerKey = 0;
  };

  Room* FindLocked(const std::string& name, std::uint64_t id);
  void Index(Room& room);
  void Unindex(Room& room);
  void ReleaseLocked(const Reservation& reservation);
  void TakeSeats(std::size_t worker, std::uint32_t seats);

  mutable std::mutex mutex_;
  // Per worker: players seated in its rooms, what placement compares. Seats held for players on
  // their way (redirect tokens) are not load: a client that collects tokens moves no room.
  std::vector<std::uint32_t> seats_;
  std::map<std::string, Room, std::less<>> rooms_;
  std::map<std::uint64_t, Room*> listed_;  // live visible rooms by id
  std::uint64_t nextId_ = 0;
  std::uint64_t nextName_ = 0;
  std::unordered_map<std::string, Outstanding> tokens_;
  std::unordered_map<std::uint64_t, std::string> tokenOfIssuer_;
  double nextExpiry_ = 0;  // no token expires before this
  std::unordered_map<std::string, ResumePlace> resumes_;  // by resume token
};

}  // namespace scramble::net

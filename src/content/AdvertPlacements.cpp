#include "content/AdvertPlacements.h"

#include "content/UiKit.h"
#include "content/WinnerOnly.h"
#include "monetisation/Interstitial.h"
#include "monetisation/LinkMobile.h"
#include "monetisation/RatingAndroid.h"
#include "monetisation/bannerAd.h"
#include "monetisation/m_Privacy.h"
#include "monetisation/m_Rating.h"
#include "platform/deployment.h"
#include "platform/ui.h"

#include <string>

namespace scramble::content {

namespace {

Button& PanelButton(Object& parent, std::string name, std::string text) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>().color = Color{0.96f, 0.96f, 0.98f, 1};
  Label(o, "Label", std::move(text), 22).color = Color{0.1f, 0.1f, 0.15f, 1};
  return o.AddComponent<Button>();
}

/// A full-screen prompt: a dark backdrop over everything and a centred card with the message
/// and its buttons (the card is returned).
Object& PromptPanel(Object& canvas, std::string name, std::string message, Object** panelOut) {
  Object& panel = Object::Create(std::move(name), &canvas);
  panel.AddComponent<Image>().color = {0, 0, 0, 0.75f};
  Object& card = ModalCard(panel, {640, 360});
  Label(card, "Message", std::move(message), 26);
  *panelOut = &panel;
  return card;
}

void AddPrivacyPrompt(Object& canvas) {
  // Shown as the scene sets it: the prompt hides it on every start but the first.
  Object* shown = nullptr;
  Object& card = PromptPanel(canvas, "PrivacyPanel",
                             "Scramble is free thanks to adverts. May our advert partner use "
                             "your data to show adverts that suit you?", &shown);
  Object& panel = *shown;
  Object& prompt = Object::Create("Privacy", &canvas);
  prompt.SetActive(false);
  m_Privacy& privacy = prompt.AddComponent<m_Privacy>();
  privacy.privacyPannel = panel;
  PanelButton(card, "PrivacyAcceptButton", "YES, PERSONALISE").onClick.AddListener(privacy, &m_Privacy::consetnsTrue);
  PanelButton(card, "PrivacyDeclineButton", "NO, THANKS").onClick.AddListener(privacy, &m_Privacy::consetnsFalse);
  prompt.SetActive(true);
}

void AddRatingPrompt(Object& canvas) {
  Object* shown = nullptr;
  Object& card = PromptPanel(canvas, "RatingPanel", "Enjoying Scramble? Give us five stars!", &shown);
  Object& panel = *shown;
  panel.SetActive(false);
  Object& prompt = Object::Create("Rating", &canvas);
  prompt.SetActive(false);
  m_Rating& rating = prompt.AddComponent<m_Rating>();
  rating.ratingPannel = panel;
  rating.gameLink = Deployment::Current().storeLinks.storePage;
  PanelButton(card, "RateNowButton", "RATE NOW").onClick.AddListener(rating, &m_Rating::OkRateNow);
  PanelButton(card, "RateLaterButton", "LATER").onClick.AddListener(rating, &m_Rating::OkAskLater);
  PanelButton(card, "RateNeverButton", "NEVER").onClick.AddListener(rating, &m_Rating::OkNeverAsk);
  prompt.SetActive(true);
}

}  // namespace

void AddLobbyAdverts(Object& canvas, Object& linksGroup, Button& watchAd, Button& back) {
  Object& adverts = Object::Create("Adverts");
  Interstitial& placement = adverts.AddComponent<Interstitial>();
  adverts.AddComponent<bannerAd>();
  watchAd.onClick.AddListener(placement, &Interstitial::ShowRewardedVideo);
  back.onClick.AddListener(placement, &Interstitial::exitShowAds);

  LinkMobile& links = adverts.AddComponent<LinkMobile>();
  Ref<LinkMobile> target(links);
  std::string moreGames = Deployment::Current().storeLinks.moreGames;
  // Under every panel and prompt, on screen while the banner shows too.
  Button& more = PanelButton(linksGroup, "MoreGamesButton", "MORE GAMES");
  more.onClick.AddListener([target, moreGames] {
    if (target) target->moreGames(moreGames);
  });
  Place(more.object(), kTopLeft, {200, 50}, {24, 190});

  // The rating prompt goes first so that the consent panel, the one that must be answered,
  // is drawn over it on a first launch.
  AddRatingPrompt(canvas);
  AddPrivacyPrompt(canvas);
}

void AddResultsAdverts(Object& winnerScreen) {
  Object::Create("Adverts").AddComponent<Interstitial>();

  // Asked of the winner alone, at the bottom of the winner screen.
  Object& winnerOnly = Object::Create("WinnerOnly", &winnerScreen);
  Fill(winnerOnly);
  winnerOnly.AddComponent<WinnerOnly>();
  Object& prompt = Object::Create("RatingPrompt", &winnerOnly);
  prompt.AddComponent<Image>().color = Color{0.1f, 0.11f, 0.2f, 0.95f};
  Place(prompt, kBottom, {600, 150}, {0, -24}).padding = 14;
  Label(prompt, "Message", "Loved that win? Rate Scramble!", 26);
  RatingAndroid& rating = prompt.AddComponent<RatingAndroid>();
  rating.gameLink = Deployment::Current().storeLinks.storePage;
  Object& buttons = Object::Create("Buttons", &prompt);
  PanelButton(buttons, "RateNowButton", "RATE NOW").onClick.AddListener(rating, &RatingAndroid::OkRateNow);
  PanelButton(buttons, "RateLaterButton", "LATER").onClick.AddListener(rating, &RatingAndroid::OkAskLater);
  PanelButton(buttons, "RateNeverButton", "NEVER").onClick.AddListener(rating, &RatingAndroid::OkNeverAsk);
}

}  // namespace scramble::content

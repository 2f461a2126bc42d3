/*
 * Builds the advert and prompt objects of the lobby and results scenes and wires their buttons to
 * the monetisation components. AddLobbyAdverts puts the placements on a root object of their own
 * and hangs the prompts on the canvas; AddResultsAdverts does the same with one prompt under the
 * winner screen. Store links are read from the current deployment while the scene is being built.
 */
#include "content/AdvertPlacements.h"

#include "content/UiKit.h"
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

// The image and the Button share one object and the caption sits on a child. The Button is
// returned so that callers can chain onClick.AddListener straight onto the call.
Button& PanelButton(Object& parent, std::string name, std::string text) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>();
  Label(o, "Label", std::move(text), 26);
  return o.AddComponent<Button>();
}

/// A full-screen prompt: a dark backdrop, a message and its buttons.
Object& PromptPanel(Object& canvas, std::string name, std::string message) {
  Object& panel = Object::Create(std::move(name), &canvas);
  panel.AddComponent<Image>().color = {0, 0, 0, 0.85f};
  Label(panel, "Message", std::move(message), 30);
  return panel;
}

void AddPrivacyPrompt(Object& canvas) {
  // Shown as the scene sets it: the prompt hides it on every start but the first.
  Object& panel = PromptPanel(canvas, "PrivacyPanel",
                              "Scramble is free thanks to adverts. May our advert partner use "
                              "your data to show adverts that suit you?");
  // The component lives beside the panel, not in it, so hiding the panel leaves the component's
  // own object active.
  Object& prompt = Object::Create("Privacy", &canvas);
  // Kept inactive until the panel reference and both listeners are set, so the component never
  // becomes active half wired.
  prompt.SetActive(false);
  m_Privacy& privacy = prompt.AddComponent<m_Privacy>();
  privacy.privacyPannel = panel;
  PanelButton(panel, "PrivacyAcceptButton", "YES, PERSONALISE").onClick.AddListener(privacy, &m_Privacy::consetnsTrue);
  PanelButton(panel, "PrivacyDeclineButton", "NO, THANKS").onClick.AddListener(privacy, &m_Privacy::consetnsFalse);
  prompt.SetActive(true);
}

void AddRatingPrompt(Object& canvas) {
  Object& panel = PromptPanel(canvas, "RatingPanel", "Enjoying Scramble? Give us five stars!");
  // Unlike the privacy panel, this one starts hidden; m_Rating holds it through ratingPannel.
  panel.SetActive(false);
  Object& prompt = Object::Create("Rating", &canvas);
  prompt.SetActive(false);
  m_Rating& rating = prompt.AddComponent<m_Rating>();
  rating.ratingPannel = panel;
  rating.gameLink = Deployment::Current().storeLinks.storePage;
  PanelButton(panel, "RateNowButton", "RATE NOW").onClick.AddListener(rating, &m_Rating::OkRateNow);
  PanelButton(panel, "RateLaterButton", "LATER").onClick.AddListener(rating, &m_Rating::OkAskLater);
  PanelButton(panel, "RateNeverButton", "NEVER").onClick.AddListener(rating, &m_Rating::OkNeverAsk);
  prompt.SetActive(true);
}

}  // namespace

void AddLobbyAdverts(Object& canvas, Button& watchAd, Button& back) {
  Object& adverts = Object::Create("Adverts");
  Interstitial& placement = adverts.AddComponent<Interstitial>();
  adverts.AddComponent<bannerAd>();
  watchAd.onClick.AddListener(placement, &Interstitial::ShowRewardedVideo);
  back.onClick.AddListener(placement, &Interstitial::exitShowAds);

  LinkMobile& links = adverts.AddComponent<LinkMobile>();
  // The button hangs on the canvas and LinkMobile on a separate root object, so the listener keeps
  // a Ref and tests it before the call. The link is captured by value because this function's
  // local is gone by the time of a click.
  Ref<LinkMobile> target(links);
  std::string moreGames = Deployment::Current().storeLinks.moreGames;
  PanelButton(canvas, "MoreGamesButton", "MORE GAMES").onClick.AddListener([target, moreGames] {
    if (target) target->moreGames(moreGames);
  });

  // The rating prompt goes first so that the consent panel, the one that must be answered,
  // is drawn over it on a first launch.
  AddRatingPrompt(canvas);
  AddPrivacyPrompt(canvas);
}

void AddResultsAdverts(Object& winnerScreen) {
  Object::Create("Adverts").AddComponent<Interstitial>();

  // Message, buttons and RatingAndroid hang on the winner screen itself. The results scene passes
  // that screen already inactive, so the link and listeners are in place before the prompt can
  // become active.
  Object& prompt = Object::Create("RatingPrompt", &winnerScreen);
  Label(prompt, "Message", "Loved that win? Rate Scramble!", 28);
  RatingAndroid& rating = prompt.AddComponent<RatingAndroid>();
  rating.gameLink = Deployment::Current().storeLinks.storePage;
  PanelButton(prompt, "RateNowButton", "RATE NOW").onClick.AddListener(rating, &RatingAndroid::OkRateNow);
  PanelButton(prompt, "RateLaterButton", "LATER").onClick.AddListener(rating, &RatingAndroid::OkAskLater);
  PanelButton(prompt, "RateNeverButton", "NEVER").onClick.AddListener(rating, &RatingAndroid::OkNeverAsk);
}

}  // namespace scramble::content

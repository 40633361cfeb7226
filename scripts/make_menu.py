#!/usr/bin/env python3
"""Writes content/scenes/Menu.json: the menu's widgets, panels and skin carousel.

The carousel copies the "Model" of every player template in content/templates/SkinList.json,
so run this again after a skin template changes (a unit test compares the two).

    scripts/make_menu.py [CONTENT_DIR]
"""
import json
import os
import sys

CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
OUT = os.path.join(CONTENT, "scenes", "Menu.json")

# ---------------------------------------------------------------- widget helpers

def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    anchor_max = anchor_max or anchor_min
    r = {"type": "WidgetRect"}
    if list(anchor_min) != [0.5, 0.5]: r["anchorMin"] = list(anchor_min)
    if list(anchor_max) != [0.5, 0.5]: r["anchorMax"] = list(anchor_max)
    if list(pivot) != [0.5, 0.5]: r["pivot"] = list(pivot)
    if list(pos) != [0, 0]: r["anchoredPosition"] = list(pos)
    r["sizeDelta"] = list(size)
    return r

STRETCH = dict(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))

def obj(name, components, children=None, active=True):
    o = {"name": name}
    if not active: o["active"] = False
    o["components"] = components
    if children: o["children"] = children
    return o

def text(name, value, size=48, color="#FFFFFF", align=None, r=None, shadow=True):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color}
    if align: c["alignment"] = align
    if not shadow: c["shadow"] = False
    return obj(name, [r or rect(**STRETCH), c])

def image(name, color, r, shape="RoundedRectangle", radius=None, children=None, picture=None, enabled=True):
    c = {"type": "Image", "color": color, "shape": shape}
    if radius is not None: c["cornerRadius"] = radius
    if picture: c["picture"] = picture
    if not enabled: c["enabled"] = False
    return obj(name, [r, c], children)

def call(target, component, op, arg=None):
    b = {"target": target, "component": component, "call": op}
    if arg is not None: b["arg"] = arg
    return b

def tween(motion, seconds, amount, phase=None):
    """A WidgetTween: the idle motion of a main button, or a card's pop as it opens."""
    t = {"type": "WidgetTween", "motion": motion, "seconds": seconds, "amount": amount}
    if phase is not None: t["phase"] = phase
    return t

def button(name, label, r, color, onclick, label_size=52, label_color="#FFFFFF", radius=40,
           extra_children=None, interactable=True, active=True, shape="RoundedRectangle", extra_components=None, motion=None):
    """A rounded button whose first child is its label."""
    comps = [r, {"type": "Image", "color": color, "shape": shape, "cornerRadius": radius},
             {"type": "Button", "onClick": onclick if isinstance(onclick, list) else [onclick]}]
    if not interactable: comps[2]["interactable"] = False
    if motion: comps.insert(0, motion)
    comps += extra_components or []
    children = [text("Label", label, label_size, label_color)] + (extra_children or [])
    return obj(name, comps, children, active)

MENU = "MenuManager"
M = lambda op, arg=None: call("MenuManager", "MenuManager", op, arg)

# Palette: bright and friendly over the sky.
NAVY = "#1B2A4E"
NAVY_SOFT = "#1B2A4ED9"
DIM = "#0A1020B3"
GREEN = "#34C759"
ORANGE = "#FF9F1C"
PURPLE = "#8E5CF7"
BLUE = "#2F80ED"
RED = "#EB4D4B"
TEAL = "#14B8A6"
PINK = "#F25F8B"
GOLD = "#FFD23F"
WHITE = "#FFFFFF"
GREY = "#8A94A8"
HINT = "#C3CCDB"  # captions on the navy cards and pills: 4.5:1 and better

# ---------------------------------------------------------------- the skin carousel

import re as _re

def _load(path):
    text = open(path).read()
    return json.loads(_re.sub(r'^\s*//.*$', '', text, flags=_re.M))

# Prices by family, in "MainIDSkin" order (family 0 is owned from the first run).
PRICES = [0, 100, 150, 200, 250, 300, 350, 400, 500, 600, 750, 900, 1000, 1200, 1500]

def skin_families(templates_dir=os.path.join(CONTENT, "templates")):
    """The preview copies the Model subtree of every player template of the skin list, so the
    carousel shows exactly the families and colour variants the gameplay scenes build."""
    skin_list = _load(f"{templates_dir}/SkinList.json")["components"][0]
    families = []
    for index in range(15):
        variants = []
        for v, name in enumerate(skin_list["families"][index]):
            template = _load(f"{templates_dir}/{name}.json")
            model = next(c for c in template["children"] if c.get("name") == "Model")
            variants.append({"name": name, "children": [model]})
        families.append({
            "name": f"Family{index}",
            "active": index == 0,
            "position": [0, 0.62, 0],
            "components": [{"type": "SkinPrice", "price": PRICES[index]}],
            "children": variants,
        })
    return families

# ---------------------------------------------------------------- other games

# In the order of the store links (content/config.json); covers from scripts/make_pictures.py.
GAMES = ["TOWER TUMBLE", "BOTTLE BOUNCE", "KNIFE LINE", "PANCAKE POP", "ROOFTOP RUN", "STACK JACK", "HOOP DROP",
         "ROCKET ROLL", "CUBE CANNON", "PAPER PLANE", "SKATE FLIP", "MARBLE MAZE", "JELLY JUMP", "BOX FORT",
         "SLING SHEEP", "DART DASH", "BRIDGE BUILD", "BALLOON CRUSH", "TINY TRUCK", "WALL WHACK"]

def cover(name):
    return "cover_" + name.lower().replace(" ", "_")

# ---------------------------------------------------------------- panels

def panel(name, card_size, card_children, active=False, close=True, extra_components=None, card_color=NAVY):
    path = f"Canvas/{name}"
    kids = list(card_children)
    if close:
        kids.append(button("Close", "X", rect((1, 1), pivot=(0.5, 0.5), pos=(-20, -20), size=(110, 110)), RED,
                           call(path, "ClosablePanel", "ClosePanel"), label_size=54, shape="Circle"))
    card = obj("Card", [tween("Pop", 0.4, 0.3), rect(size=card_size),
                        {"type": "Image", "color": card_color, "shape": "RoundedRectangle", "cornerRadius": 56}], kids)
    comps = [rect(**STRETCH), {"type": "Image", "color": DIM}, {"type": "ClosablePanel"}] + (extra_components or [])
    return obj(name, comps, [card], active)

def title(value, y, size=76, color=WHITE):
    return text("Title", value, size, color, r=rect((0.5, 1), (0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(820, 120)))

def level_panel():
    entries = []
    for k in range(9):
        col, row = k % 3, k // 3
        # The button, its number, and the lock shown while the level is locked.
        entries.append(obj(f"Level{k}", [rect(pos=(-250 + 250 * col, 250 - 250 * row), size=(210, 210))], [
            obj("Button", [rect(**STRETCH), {"type": "Image", "color": ORANGE, "shape": "RoundedRectangle", "cornerRadius": 44},
                           {"type": "Button"}]),
            text("Number", str(k + 1), 84),
            image("Lock", WHITE, rect((1, 1), pivot=(1, 1), pos=(-14, -14), size=(64, 64)), shape="Rectangle", picture="lock"),
        ]))
    children = [
        title("SELECT LEVEL", -50),
        # The mode the levels belong to, on its number disc as on the mode button.
        image("ModeDisc", GOLD, rect((0.5, 1), pivot=(0.5, 1), pos=(-170, -165), size=(70, 70)), shape="Circle"),
        text("ModeNumber", "", 44, NAVY, r=rect((0.5, 1), pivot=(0.5, 1), pos=(-170, -165), size=(70, 70)), shadow=False),
        text("ModeName", "", 48, GOLD, align="MiddleLeft", r=rect((0.5, 1), pivot=(0, 1), pos=(-115, -165), size=(400, 70))),
        obj("Levels", [rect(pos=(0, -20), size=(760, 760))], entries),
        button("Previous", "< PREV", rect((0.5, 0), pivot=(0.5, 0), pos=(-200, 60), size=(340, 130)), BLUE,
               call("Canvas/PanelSelectLevel", "LevelGrid", "ButtonPrevious"), interactable=False),
        button("Next", "NEXT >", rect((0.5, 0), pivot=(0.5, 0), pos=(200, 60), size=(340, 130)), BLUE,
               call("Canvas/PanelSelectLevel", "LevelGrid", "ButtonNext"), interactable=False),
    ]
    return panel("PanelSelectLevel", (900, 1240), children, extra_components=[
        {"type": "LevelGrid", "parentLevel": "Canvas/PanelSelectLevel/Card/Levels",
         "buttonNext": "Canvas/PanelSelectLevel/Card/Next", "buttonPrevious": "Canvas/PanelSelectLevel/Card/Previous"}])

def mode_panel():
    children = [
        title("PLAY", -50),
        image("ModeBadge", "#FFFFFF22", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -180), size=(640, 150)), radius=40, children=[
            text("Number", "1", 64, NAVY, r=rect((0, 0.5), pivot=(0, 0.5), pos=(30, 0), size=(100, 100)), shadow=False),
            image("NumberDisc", GOLD, rect((0, 0.5), pivot=(0, 0.5), pos=(30, 0), size=(100, 100)), shape="Circle"),
            text("Name", "RACING", 64, WHITE, r=rect((0, 0), (1, 1), size=(-160, 0), pos=(60, 0)), align="MiddleLeft"),
        ]),
        text("Offline", "OFFLINE", 40, HINT, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -370), size=(640, 60))),
        button("Levels", "LEVELS", rect((0.5, 1), pivot=(0.5, 1), pos=(-165, -440), size=(310, 150)), ORANGE, M("PanelLevelMode")),
        button("Endless", "ENDLESS", rect((0.5, 1), pivot=(0.5, 1), pos=(165, -440), size=(310, 150)), PURPLE, M("PanelEndlessMode")),
        text("Online", "ONLINE", 40, HINT, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -640), size=(640, 60))),
        button("Room2", "2 PLAYERS", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -710), size=(640, 130)), BLUE, M("EnterGameplayOnline", 2), label_size=46),
        button("Room4", "4 PLAYERS", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -860), size=(640, 130)), TEAL, M("EnterGameplayOnline", 4), label_size=46),
        button("Room6", "6 PLAYERS", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -1010), size=(640, 130)), PINK, M("EnterGameplayOnline", 6), label_size=46),
    ]
    # The number sits on its disc: the disc is drawn first.
    badge = children[1]["children"]
    badge[0], badge[1] = badge[1], badge[0]
    return panel("PanelModeGame", (820, 1210), children)

QUALITY_LEVELS = 6

def quality_marks():
    """A meter along the quality button's foot, one mark per level: lit up to the current one."""
    return [image(f"Mark{i}", WHITE, rect((0.5, 0), pivot=(0.5, 0), pos=(-175 + 70 * i, 16), size=(56, 12)), radius=6)
            for i in range(QUALITY_LEVELS)]

def setting_panel():
    children = [
        title("SETTINGS", -50),
        text("GraphicsTitle", "GRAPHICS", 40, HINT, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -190), size=(640, 60))),
        button("Quality", "HIGH", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -260), size=(560, 150)), BLUE,
               call("QualitySetting", "QualitySetting", "SetQualityGraphic"), extra_children=quality_marks()),
        text("QualityHint", "TAP TO CHANGE", 30, HINT, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -420), size=(640, 50))),
        text("SoundTitle", "SOUND", 40, HINT, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -510), size=(640, 60))),
        # The side chosen is drawn full, the other faded (the menu sets their looks).
        button("SoundOn", "ON", rect((0.5, 1), pivot=(0.5, 1), pos=(-145, -580), size=(270, 150)), GREEN, M("SoundOn")),
        button("SoundOff", "OFF", rect((0.5, 1), pivot=(0.5, 1), pos=(145, -580), size=(270, 150)), RED, M("SoundOff")),
    ]
    return panel("PanelSetting", (780, 820), children)

def more_games_panel():
    tiles = []
    for i, name in enumerate(GAMES):
        col, row = i % 5, i // 5
        # The cover is the button; its name sits under it.
        tiles.append(obj(f"Game{i}", [
            rect((0.5, 1), pivot=(0.5, 1), pos=(-320 + 160 * col, -760 - 212 * row), size=(140, 140)),
            {"type": "Image", "color": WHITE, "picture": cover(name), "shape": "RoundedRectangle", "cornerRadius": 28},
            {"type": "Button", "onClick": [M("LinkToStore", i)]}],
            [text("Label", name, 21, WHITE, r=rect((0.5, 0), pivot=(0.5, 1), pos=(0, -6), size=(156, 54)))]))
    featured = image("Featured", "#FFFFFF1A", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -150), size=(820, 520)), radius=44, children=[
        text("Badge", "FEATURED", 34, GOLD, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(600, 50))),
        image("Cover", WHITE, rect((0, 0.5), pivot=(0, 0.5), pos=(40, -20), size=(340, 340)), radius=48, picture=cover(GAMES[19])),
        text("Name", GAMES[19], 54, WHITE, r=rect((1, 0.5), pivot=(1, 0.5), pos=(-30, 60), size=(390, 180))),
        button("Play", "PLAY FREE", rect((1, 0.5), pivot=(1, 0.5), pos=(-40, -120), size=(370, 130)), GREEN, [], label_size=44),
    ])
    featured["components"].append({
        "type": "MoreGamesPopup",
        "listCover": [cover(g) for g in GAMES],
        "listNameGame": GAMES,
        "coverImage": "Canvas/PanelMoreGames/Card/Featured/Cover",
        "nameGameText": "Canvas/PanelMoreGames/Card/Featured/Name",
        "buttonLinkToStore": "Canvas/PanelMoreGames/Card/Featured/Play",
    })
    children = [title("MORE GAMES", -40), featured,
                text("AllTitle", "ALL OUR GAMES", 36, HINT, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -684), size=(640, 50)))] + tiles
    return panel("PanelMoreGames", (900, 1650), children)

def name_panel():
    field_path = "Canvas/PanelEnterName/Card/Field"
    # The text starts at the left, so the caret after it never moves it; the placeholder is a
    # grey hint, just after where the caret stands.
    inner = dict(anchor_min=(0, 0), anchor_max=(1, 1), pivot=(0, 0.5))
    field = obj("Field", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -260), size=(640, 140)),
                          {"type": "Image", "color": "#FFFFFF", "shape": "RoundedRectangle", "cornerRadius": 32},
                          {"type": "InputField", "characterLimit": 12, "placeholder": "3 TO 12 LETTERS",
                           "textLabel": field_path + "/Text", "placeholderLabel": field_path + "/Placeholder"}],
                [text("Text", "", 56, NAVY, align="MiddleLeft", shadow=False, r=rect(**inner, pos=(40, 0), size=(-80, 0))),
                 text("Placeholder", "", 46, "#6B7280", align="MiddleLeft", shadow=False,
                      r=rect(**inner, pos=(62, 0), size=(-100, 0)))])
    children = [
        title("YOUR NAME", -50),
        text("Hint", "OTHER PLAYERS SEE IT ONLINE", 34, HINT, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -170), size=(700, 60))),
        field,
        # Why the last name was refused, until it is edited.
        text("Reason", "", 34, "#FF9F8F", r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -412), size=(700, 56))),
        button("Cancel", "CANCEL", rect((0.5, 0), pivot=(0.5, 0), pos=(-165, 60), size=(300, 140)), GREY,
               call("Canvas/PanelEnterName", "NameEntry", "OnCancel"), label_size=46),
        button("Ok", "OK", rect((0.5, 0), pivot=(0.5, 0), pos=(165, 60), size=(300, 140)), GREEN,
               call("Canvas/PanelEnterName", "NameEntry", "OnSubmit")),
    ]
    # Active when the scene loads, so the component hides it at once when a name exists and a
    # later rename from the name button is not hidden again.
    p = panel("PanelEnterName", (800, 700), children, active=True, close=False,
              extra_components=[{"type": "NameEntry", "inputField": field_path, "reasonText": "Canvas/PanelEnterName/Card/Reason"}])
    return p

def rate_panel():
    children = [
        title("ENJOYING FLIPSTICK?", -50, size=60),
        text("Stars", "\u2605\u2605\u2605\u2605\u2605", 110, GOLD, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -170), size=(700, 150))),
        text("Ask", "GIVE US FIVE STARS IN THE STORE!", 32, WHITE, r=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -330), size=(700, 70))),
        button("Rate", "RATE NOW", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -440), size=(600, 140)), GREEN, M("RateGame")),
        button("Later", "LATER", rect((0.5, 1), pivot=(0.5, 1), pos=(-155, -610), size=(290, 120)), BLUE, M("LaterRateGame"), label_size=44),
        button("Never", "NEVER", rect((0.5, 1), pivot=(0.5, 1), pos=(155, -610), size=(290, 120)), GREY, M("NeverRateGame"), label_size=44),
    ]
    return panel("PanelRateGame", (780, 790), children, close=False)

RECORDS = [("Distance", "BEST DISTANCE", "0M"), ("Flips", "MOST FLIPS", "0"), ("Time", "LONGEST SURVIVAL", "00:00"),
           ("Score", "BEST DESTROY SCORE", "0"), ("Rating", "RATING", "1000")]

def records_panel():
    """RANK: the player's own records, one row each, caption left and value right."""
    path = "Canvas/PanelRanking/Card"
    rows = []
    for i, (name, caption, value) in enumerate(RECORDS):
        rows.append(image(name, "#FFFFFF14", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -190 - 130 * i), size=(680, 110)), radius=30, children=[
            text("Caption", caption, 36, HINT, align="MiddleLeft", r=rect((0, 0), (1, 1), pivot=(0, 0.5), pos=(30, 0), size=(-60, 0))),
            text("Value", value, 52, GOLD if name == "Rating" else WHITE, align="MiddleRight",
                 r=rect((0, 0), (1, 1), pivot=(1, 0.5), pos=(-30, 0), size=(-60, 0)))]))
    fields = {f"{key}Text": f"{path}/{name}/Value" for name, key in
              (("Distance", "distance"), ("Flips", "flips"), ("Time", "time"), ("Score", "score"), ("Rating", "rating"))}
    return panel("PanelRanking", (800, 900), [title("YOUR RECORDS", -50)] + rows,
                 extra_components=[{"type": "RecordsPanel", **fields}])

def exit_panel():
    children = [
        title("QUIT THE GAME?", -60, size=64),
        button("Yes", "QUIT", rect((0.5, 0), pivot=(0.5, 0), pos=(-160, 60), size=(290, 140)), RED, M("ExitGame")),
        button("No", "STAY", rect((0.5, 0), pivot=(0.5, 0), pos=(160, 60), size=(290, 140)), GREEN,
               call("Canvas/PanelExitGame", "ClosablePanel", "ClosePanel")),
    ]
    return panel("PanelExitGame", (760, 400), children, close=False)

# ---------------------------------------------------------------- main screen

def top_bar():
    # The canvas is 978 units wide on every screen: the card ends 38 short of the coin pill.
    profile = image("Profile", NAVY_SOFT, rect((0, 1), pivot=(0, 1), pos=(30, -40), size=(560, 190)), radius=44, children=[
        button("NameButton", "", rect((0, 0), (1, 1), size=(0, 0)), "#FFFFFF00", M("PanelEnterName"), radius=44),
        text("Name", "PLAYER", 54, WHITE, align="MiddleLeft", r=rect((0, 1), (1, 1), pivot=(0, 1), pos=(36, -18), size=(-60, 80))),
        text("Elo", "ELO: 1000[+0]", 40, GOLD, align="MiddleLeft", r=rect((0, 0), (1, 0), pivot=(0, 0), pos=(36, 22), size=(-60, 64))),
    ])
    coins = image("Coins", NAVY_SOFT, rect((1, 1), pivot=(1, 1), pos=(-30, -40), size=(320, 110)), radius=55, children=[
        image("Icon", GOLD, rect((0, 0.5), pivot=(0, 0.5), pos=(18, 0), size=(76, 76)), shape="Circle", children=[
            text("Mark", "$", 48, "#B7791F", shadow=False)]),
        text("Value", "0", 54, WHITE, align="MiddleRight", r=rect((0, 0), (1, 1), pivot=(1, 0.5), pos=(-30, 0), size=(-130, 0))),
    ])
    # A refused buy shakes the counter.
    coins["components"].insert(0, {"type": "WidgetTween", "motion": "Shake", "seconds": 0.4, "amount": 18})
    ranking = button("Ranking", "RANK", rect((1, 1), pivot=(1, 1), pos=(-30, -170), size=(150, 80)), NAVY_SOFT, M("Ranking"),
                     label_size=32, radius=40)
    settings = button("Settings", "SETTINGS", rect((1, 1), pivot=(1, 1), pos=(-190, -170), size=(160, 80)), NAVY_SOFT,
                      M("PanelSetting"), label_size=26, radius=40)
    # The splash's wordmark, rimmed in white to read over the sky; the tagline on a pill of its own.
    return [profile, coins, ranking, settings,
            image("Title", WHITE, rect((0.5, 1), pivot=(0.5, 1), pos=(0, -270), size=(880, 220)), shape="Rectangle", picture="wordmark"),
            image("Tagline", NAVY_SOFT, rect((0.5, 1), pivot=(0.5, 1), pos=(0, -490), size=(520, 72)), radius=36, children=[
                text("Label", "SWIPE. FLIP. STICK.", 38, GOLD)])]

def skin_controls():
    # The buttons stay below the pedestal: a disabled button is drawn faded, and the stage
    # would show through it.
    return [
        # The same steps as a swipe on the preview.
        button("ArrowLeft", "<", rect((0, 0.5), pivot=(0, 0.5), pos=(30, 60), size=(120, 120)), NAVY_SOFT,
               call("SkinPreview", "SkinCarousel", "ShowPreviousFamily"), label_size=72, shape="Circle"),
        button("ArrowRight", ">", rect((1, 0.5), pivot=(1, 0.5), pos=(-30, 60), size=(120, 120)), NAVY_SOFT,
               call("SkinPreview", "SkinCarousel", "ShowNextFamily"), label_size=72, shape="Circle"),
        button("ButtonColor", "COLOUR", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 755), size=(280, 96)), PINK,
               call("SkinPreview", "SkinCarousel", "ChangeColor"), label_size=40, radius=50),
        button("ButtonTry", "TRY", rect((0.5, 0), pivot=(0.5, 0), pos=(-215, 560), size=(360, 160)), PURPLE, M("ButtonTry"),
               interactable=False, extra_children=[
                   text("Video", "WATCH A VIDEO", 26, WHITE, r=rect((0, 0), (1, 0), pivot=(0.5, 0), pos=(0, 10), size=(0, 36)))]),
        button("ButtonBuy", "0", rect((0.5, 0), pivot=(0.5, 0), pos=(215, 560), size=(360, 160)), GREEN, M("ButtonBuy"),
               label_size=60, active=False, extra_children=[
                   image("Coin", GOLD, rect((0, 0.5), pivot=(0, 0.5), pos=(30, 0), size=(60, 60)), shape="Circle", children=[
                       text("Mark", "$", 38, "#B7791F", shadow=False)]),
                   text("Buy", "BUY", 26, WHITE, r=rect((0, 0), (1, 0), pivot=(0.5, 0), pos=(0, 10), size=(0, 36)))]),
        button("ButtonStart", "PLAY", rect((0.5, 0), pivot=(0.5, 0), pos=(215, 560), size=(360, 160)), ORANGE, M("PanelModeGames"),
               label_size=64, motion=tween("Pulse", 1.6, 0.04)),
    ]

def mode_card():
    return button("ModeButton", "", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 340), size=(780, 180)), NAVY_SOFT, M("ChangeTypeGame"),
                  radius=50, motion=tween("Bob", 3.2, 6, 0.25), extra_children=[
                      image("Disc", GOLD, rect((0, 0.5), pivot=(0, 0.5), pos=(30, 0), size=(120, 120)), shape="Circle"),
                      text("Number", "1", 72, NAVY, r=rect((0, 0.5), pivot=(0, 0.5), pos=(30, 0), size=(120, 120)), shadow=False),
                      text("Caption", "MODE  -  TAP TO CHANGE", 28, HINT, align="MiddleLeft",
                           r=rect((0, 1), (1, 1), pivot=(0, 1), pos=(190, -22), size=(-220, 44))),
                      text("Name", "RACING", 72, WHITE, align="MiddleLeft", r=rect((0, 0), (1, 0), pivot=(0, 0), pos=(190, 18), size=(-220, 100))),
                  ])

def bottom_row():
    return [button("MoreGames", "MORE GAMES", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 140), size=(520, 140)), TEAL, M("PanelMoreGames"),
                   label_size=48, motion=tween("Bob", 3.2, 6, 0.75))]

def scene():
    canvas_children = (top_bar() + skin_controls() + [mode_card()] + bottom_row() +
                       [mode_panel(), level_panel(), setting_panel(), records_panel(), more_games_panel(), rate_panel(), exit_panel(),
                        name_panel(),
                        image("Transition", "#000000FF", rect(**STRETCH), shape="Rectangle")])
    # The mode card's label is its first child and stays empty: the Name/Number children carry it.
    canvas = obj("Canvas", [{"type": "Canvas", "designScreen": [1080, 2340]}, {"type": "WidgetRect"}], canvas_children)

    c = "Canvas"
    menu = obj("MenuManager", [{
        "type": "MenuManager",
        "selectLevel": f"{c}/PanelSelectLevel",
        "panelSelectLevel": f"{c}/PanelSelectLevel",
        "panelSetting": f"{c}/PanelSetting",
        "panelMoreGames": f"{c}/PanelMoreGames",
        "panelModeGame": f"{c}/PanelModeGame",
        "panelEnterName": f"{c}/PanelEnterName",
        "panelRateGame": f"{c}/PanelRateGame",
        "panelExitGame": f"{c}/PanelExitGame",
        "panelRanking": f"{c}/PanelRanking",
        "nameTypeGame1": f"{c}/ModeButton/Name",
        "nameTypeGame2": f"{c}/PanelModeGame/Card/ModeBadge/Name",
        "nameTypeGame3": f"{c}/PanelSelectLevel/Card/ModeName",
        "numberTypeGame": f"{c}/ModeButton/Number",
        "numberTypeGame2": f"{c}/PanelModeGame/Card/ModeBadge/Number",
        "numberTypeGame3": f"{c}/PanelSelectLevel/Card/ModeNumber",
        "namePlayerText": f"{c}/Profile/Name",
        "eloText": f"{c}/Profile/Elo",
        "coinText": f"{c}/Coins/Value",
        "buttonTry": f"{c}/ButtonTry",
        "buttonStart": f"{c}/ButtonStart",
        "buttonBuy": f"{c}/ButtonBuy",
        "tryCaption": f"{c}/ButtonTry/Video",
        "buyCaption": f"{c}/ButtonBuy/Buy",
        "coinShake": f"{c}/Coins",
        "soundOnButton": f"{c}/PanelSetting/Card/SoundOn",
        "soundOffButton": f"{c}/PanelSetting/Card/SoundOff",
        "fadeOverlay": f"{c}/Transition",
    }])

    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [0, 2.5, -13], "rotation": [8, 0, 0],
              "components": [{"type": "Camera", "fieldOfView": 40},
                             {"type": "PostProcessProfile",
                              "depthOfField": {"active": False, "focusDistance": 8.0, "focusRange": 4.0},
                              "colorGrading": {"active": False, "saturation": 1.1, "contrast": 1.05},
                              "bloom": {"active": False, "threshold": 0.85, "intensity": 0.5},
                              "vignette": {"active": False, "intensity": 0.3}}]}
    sun = {"name": "Sun", "rotation": [50, -35, 0], "components": [{"type": "Light", "intensity": 1.1, "shadowDistance": 12}]}
    stage = {"name": "Stage", "children": [
        {"name": "Pedestal", "position": [0, -0.2, 0], "components": [
            {"type": "MeshRenderer", "mesh": {"shape": "Cylinder", "radius": 1.5, "height": 0.4, "segments": 40}, "color": "#F4F7FB",
             "shading": "Smooth"}]},
        {"name": "Rim", "position": [0, 0.0, 0], "components": [
            {"type": "MeshRenderer", "mesh": {"shape": "Torus", "radius": 1.5, "tubeRadius": 0.07, "segments": 48, "rings": 8},
             "color": GOLD, "shading": "Smooth"}]},
        {"name": "Ground", "position": [0, -0.45, 6], "components": [
            {"type": "MeshRenderer", "mesh": {"shape": "Box", "size": [60, 0.1, 40]}, "color": "#3F7F33", "castShadows": False}]},
    ]}
    preview = {"name": "SkinPreview",
               "components": [{"type": "Swipe"},
                              {"type": "SkinCarousel", "listSkin": [f"SkinPreview/Turntable/Family{i}" for i in range(len(PRICES))]}],
               "children": [{"name": "Turntable", "scale": [2.1, 2.1, 2.1], "components": [{"type": "SpinningProp", "speed": 40}], "children": skin_families()}]}
    quality = {"name": "QualitySetting", "components": [
        {"type": "PostProcessProfiles", "postProcessProfiles": ["Main Camera"]},
        {"type": "QualitySetting", "nameQualityText": f"{c}/PanelSetting/Card/Quality/Label",
         "levelMarks": [f"{c}/PanelSetting/Card/Quality/Mark{i}" for i in range(QUALITY_LEVELS)]}]}

    return {
        "environment": {"clearColor": "#6EC6FF", "skyTop": "#2F7FE0", "skyHorizon": "#CFEFFF", "skyGround": "#5E9F48",
                        "ambientColor": "#9FB4D8", "ambientIntensity": 1.0, "fogColor": "#CFEFFF", "fogStart": 30, "fogEnd": 110},
        "objects": [{"template": "SoundManager"}, {"template": "AdManager"}, camera, sun, stage, preview, quality, canvas, menu],
    }

def pretty(v, indent=0, width=150):
    """JSON with anything that fits on a line kept on one line."""
    flat = json.dumps(v, ensure_ascii=False, separators=(", ", ": "))
    if len(flat) + indent <= width or not isinstance(v, (dict, list)) or not v:
        return flat
    pad = " " * (indent + 2)
    if isinstance(v, dict):
        items = [pad + json.dumps(k, ensure_ascii=False) + ": " + pretty(x, indent + 2, width) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + pretty(x, indent + 2, width) for x in v]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"

# Built in full before the file is opened, so a failure leaves the old scene in place.
text = ("// The menu: profile, mode, skin preview (swipe to browse), and the panels it opens.\n"
        "// Written by scripts/make_menu.py; the skin carousel (SkinPreview/Turntable/FamilyN, in\n"
        "// \"MainIDSkin\" order) copies the models of the player templates in SkinList.\n"
        + pretty(scene()) + "\n")
with open(OUT, "w") as f:
    f.write(text)

# Colours of the skin images, "#RRGGBB". Change one here and rebuild: every
# image that uses it is rendered again. The layouts name the same colours as
# 0xAARRGGBB (accent: 0xFF5B45F0). Text stays at 4.5:1 or more against what it
# is drawn on (tests/ui/SkinContrastTest.cpp measures it): white text on the
# accent fills, accent text on the light backgrounds; hot and pushed states
# deepen, never lighten. Disabled controls turn grey at about 3:1.
set(ACCENT            "#5B45F0")
set(ACCENT_LIGHT      "#6450F2")
set(ACCENT_HOT        "#4F37E0")
set(ACCENT_HOT_LIGHT  "#5A43EA")
set(ACCENT_DARK       "#4630C8")
set(ACCENT_DARK_LIGHT "#5039D4")
set(ACCENT_TINT       "#F3F0FF")
set(ACCENT_TINT_DEEP  "#E4DEFF")
set(SURFACE           "#FFFFFF")
set(SURFACE_TINT      "#F5F3FF")
set(INK               "#262B3D")
set(INK_SOFT          "#4A5068")
set(INK_MUTED         "#5C6275")
set(LINE              "#D0D4E0")
set(LINE_SOFT         "#E3E6EF")
set(TRACK             "#E2DEF5")
set(DISABLED_FILL     "#E1E3EA")
set(DISABLED_TINT     "#F2F3F7")
set(DISABLED_INK      "#767B8F")
set(DANGER            "#F2555A")
set(DANGER_DARK       "#D9434A")
set(DANGER_TINT       "#FFE8E9")
set(WARN              "#FF9F1C")
set(WARN_TINT         "#FFF1DD")
set(MINT              "#34C7A5")
set(SUN               "#FFB547")
set(ROSE              "#FF7A9A")

#!/usr/bin/env python3
"""Writes the later levels (GamePlay2.json, GamePlay3.json) from GamePlay.json: the same scene
with its own world seed, goal and number of foes. Run it after changing GamePlay.json; the
test BundledAssets.TheLevelsEndTheBuildListAndDifferFromGamePlayOnlyInSeedGoalAndFoes fails
until the levels match it again."""
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
# scene name: (world seed, voxels to place, foes)
LEVELS = {"GamePlay2": (2, 15, 4), "GamePlay3": (3, 20, 6)}


def level_of(base: str, seed: int, goal: int, foes: int) -> str:
    text, n = re.subn(r'("type": "WorldPreview", "viewDistance": \d+)', rf'\1, "seed": {seed}', base, count=1)
    assert n == 1, "no WorldPreview in GamePlay.json"
    text, n = re.subn(r'"goalPlacements": \d+', f'"goalPlacements": {goal}', text, count=1)
    assert n == 1, "no goalPlacements in GamePlay.json"
    text, n = re.subn(r'"numberOfFoes": \d+', f'"numberOfFoes": {foes}', text, count=1)
    assert n == 1, "no numberOfFoes in GamePlay.json"
    return text


def main() -> None:
    base = (HERE / "GamePlay.json").read_text()
    for name, (seed, goal, foes) in LEVELS.items():
        (HERE / f"{name}.json").write_text(level_of(base, seed, goal, foes))


if __name__ == "__main__":
    main()

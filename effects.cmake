# The pack's list of effects: the build, the tests, the benches, `stargarden
# list` and the gallery all read it. One row per built effect:
#
#   stargarden_effect(SHORT_NAME PLUGIN FOLDER "label: Name=value, Name=value" ...)
#
# PLUGIN is the effect class and plugin file (QZTunnel → QZTunnel.so), FOLDER
# holds its sources, tests/FOLDER and bench/FOLDER its tests and benchmarks, and
# each quoted entry is one gallery picture: a label and the parameters it sets
# by their exact names (a value "a:b" ramps across the clip).

stargarden_effect(tunnel QZTunnel tunnel
  "indepth: Count rings=0.2, Delay mode=0.2"
  "randall spin: Count rings=0.3, Delay mode=1, Rotate by Z=0.3:0.7")

stargarden_effect(boxes QZArrayBoxes boxarray
  "chess: Count by X=0.2, Count by Y=0.2, Delay mode=0.6"
  "randxyz turn: Delay mode=1, RotateCube X=0.3:0.7")

stargarden_effect(screens QZArrayScreens screenarray
  "z1z2z3z4: Count by Z=0.2, Delay mode=0.4"
  "random: Randomize=0.5, Random sample=0.3, Blend mode=0.5")

stargarden_effect(fountain QZFontanScreens fountain
  "dense: Count=0.5, Density=0.8, Speed=0.7, Gravity=0.3, Dispersion=0.2, Fontan Y=0.15, Size=0.3"
  "freeze: Freeze=1, Gravity=0.3, Speed=0.65, Rotate by V=0.6, Dispersion=0.25, Size=0.35, Fontan X=0.3, Fontan Y=0.2")

stargarden_effect(voxels QZArrayVoxels voxels
  "dense: Count by X=0.2, Count by Y=0.12, Count by Z=0.4, Point Size=0.12, Rotate by X=0.42, Rotate by Y=0.58"
  "round turn: Point form=1, Rotate by Y=0.3:0.7")

stargarden_effect(spheres QZMultiSphere multisphere
  "shells: Draw mode=0.45, Count by R=0.03, Count by X=0.1, Count by Y=0.15, Rotate by X=0.42, Light=0.8"
  "noise: Noise=0.45, Extrusion=0.8, Count by X=0.5, Count by Y=0.5, Width=0.2")

# The suites that take longest, with the seconds each took in a full run
# (eight at a time on eight cores, the sanitizer build). CTest starts the
# costliest test first; a fresh build folder has no timings of its own yet
# (CTest keeps them in Testing/Temporary/CTestCostData.txt after a run), and
# with none it would start the suites in the order they are listed, so a
# long one listed last would run alone on one core at the end while the
# others idle. The figures need only be right in their order: a suite
# missing here just starts among the short ones. Read by GTestSuites.cmake.
set(QUORL_SUITE_COSTS
  game_gltests.Shapes/FightShapes=184
  game_gltests.ScreenRun=183
  game_gltests.HeldBudgetRunThenHoverPage=180
  game_gltests.Places/HeldStop=182
  game_gltests.GameHarness=171
  game_gltests.Shapes/FightDeck=122
  game_gltests.Playthrough=94
  game_gltests.CombatRun=88
  game_gltests.Files/BadFile=61
  game_gltests.Shapes/FinalVictory=60
  game_gltests.Shapes/RewardShapes=55
  game_gltests.FiveFights=54
  game_gltests.Shapes/ShelvesShapes=47
  entity_gltests.EntitySceneFileGL=46
  game_gltests.CardsOnScreen=41
  game_gltests.DecodeBudget=40
  gl_gltests.EntityShaderLighting=38
  game_tests.GeneratedResources=37
  game_gltests.ModelBudget=37
  entity_gltests.EntityIBL=34
  models_tests.GltfTest=32
  game_gltests.Endings/HeldBudget=32
  media_tests.SoundFile=31
  game_gltests.FightButtons=30
  game_gltests.DoubleClick=30
  game_gltests.FiguresOnScreen=29
  gl_gltests.EntityShaderRegistry=29
  game_gltests.Forms/BadContent=28
  game_gltests.GameProgram=26
  image_tests.InflateZlib=23
  geometry_tests.HolesTest=22
  ui_gltests.WidgetDrawFuzzGL=19
  core_tests.JsonReference=18
  image_tests.InflateReference=17
  game_gltests.LongAnimationList=16
  media_tests.Fixtures/SoundFuzz=15
  game_gltests.ReservedDisposalGifs=15
  game_gltests.OutwardFigures=14
  game_gltests.OutwardPage=13
  media_soundtests.OpenALSound=12
  game_gltests.UploadAtTheLine=12
  gl_gltests.EntityShaderPixels=12
  game_tests.LoadFuzz=11
  image_tests.TextureBound=10
  gl_gltests.TexturePieces=10
  legacy_tests.FbxNumbers=10)

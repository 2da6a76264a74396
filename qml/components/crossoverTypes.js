.pragma library

// The crossover type labels in the order of the device's type codes, Bypass first.
var highPass = ["Bypass", "HP Bessel 12", "HP Butter 12", "HP Bessel 18", "HP Butter 18", "HP Bessel 24",
                "HP Butter 24", "HP LR 24"]
var lowPass = ["Bypass", "LP Bessel 12", "LP Butter 12", "LP Bessel 18", "LP Butter 18", "LP Bessel 24",
               "LP Butter 24", "LP LR 24"]

# bash completion for vespik: installed as
# share/bash-completion/completions/vespik, where bash-completion loads it
# the first time vespik is completed. vespik takes a number and no file, so
# its words complete to nothing, where bash would offer file names.
complete -W '' vespik

# Writes the one page: the template with the style, the compiled tool and the
# page's script put in place.
file(READ ${TEMPLATE} html)
file(READ ${STYLE} style)
file(READ ${MODULE} module)
file(READ ${SCRIPT} script)
foreach(part module script)
  # Nothing inside may close the script element early.
  string(REPLACE "</script" "<\\/script" ${part} "${${part}}")
endforeach()
string(REPLACE "/*STYLE*/" "${style}" html "${html}")
string(REPLACE "/*MODULE*/" "${module}" html "${html}")
string(REPLACE "/*SCRIPT*/" "${script}" html "${html}")
file(WRITE ${OUT} "${html}")

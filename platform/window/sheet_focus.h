#pragma once
// Where a shown sheet's keyboard focus is: on its active page (then the page
// dialog's own focus says which control), on OK, on Cancel or on the tab
// strip. Tab goes round them in that order, as the platform's sheet does.
enum class kvESheetFocus { Page, Ok, Cancel, Tabs };
